// Talking to the aria2 download manager over its JSON-RPC interface (HTTP POST).
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/Errors.h"

namespace quenlix {

// Where aria2 listens and the token it wants ("" when it was started without --rpc-secret).
struct Aria2Endpoint {
    std::string rpc;
    std::string secret;
};

// Bounds of one request: aria2 answers at once, and its answers are small. A listing of every download is
// larger, so it has a cap of its own.
inline constexpr long kAria2ConnectTimeoutMs = 10'000;
inline constexpr long kAria2TotalTimeoutMs = 30'000;
inline constexpr std::size_t kAria2MaxAnswer = 1u << 20;
inline constexpr std::size_t kAria2MaxListing = 32u << 20;

// Stands in for a text aria2 sent back (a GID, its version, an error message) that held the secret in some form.
inline constexpr const char* kAria2SecretHiddenEnglish = "(hidden: aria2's answer held the secret)";

// A text aria2 sent back, cleaned for showing; empty and hidden when it held the secret.
struct Aria2Reply {
    std::string text;
    bool secretHidden = false;

    std::string english() const { return secretHidden ? kAria2SecretHiddenEnglish : text; }
};

// A request aria2 did not carry out. No text of it ever holds the secret.
// kind is one of the FailureKind::Aria2… kinds; what() is one English line, such as
// "aria2 refused the request: Unauthorized".
class Aria2Error : public SiteError {
public:
    // secretHidden: aria2's own words (detail) held the secret and are left out.
    Aria2Error(FailureKind kind, std::string place, std::string detail = {}, bool secretHidden = false);

    // What a message names besides the kind: the place (host:port) for Aria2Connect, Aria2Timeout and
    // Aria2NoAnswer, aria2's or HTTP's words for Aria2HttpStatus and Aria2Refused (empty when secretHidden),
    // else empty.
    const std::string& detail() const { return detail_; }
    bool secretHidden() const { return secretHidden_; }

private:
    std::string detail_;
    bool secretHidden_ = false;
};

// Adds one download of address (control characters percent-encoded, nothing else changed); returns its GID.
// Throws Aria2Error; FetchCancelled once stop is requested.
Aria2Reply Aria2AddUri(const Aria2Endpoint& endpoint, const std::string& address, std::stop_token stop = {});

// aria2's version, such as "1.36.0". Throws Aria2Error; FetchCancelled once stop is requested.
Aria2Reply Aria2GetVersion(const Aria2Endpoint& endpoint, std::stop_token stop = {});

// How the two calls read an answer that arrived (body and HTTP status) from aria2 at place: the reply, or an
// Aria2Error. Neither ever holds the secret in any form.
Aria2Reply ReadAddUriAnswer(std::string_view body, long status, const std::string& place, const std::string& secret);
Aria2Reply ReadVersionAnswer(std::string_view body, long status, const std::string& place, const std::string& secret);

// One method of a system.multicall, its parameters without the token.
struct Aria2MethodCall {
    std::string method;
    nlohmann::json params = nlohmann::json::array();
};

// One call's own answer within a multicall: its result, or aria2's words on why it failed.
// The JSON value's constructors are not marked noexcept though a null one allocates nothing.
struct Aria2CallResult {  // NOLINT(bugprone-exception-escape)
    nlohmann::json result;  // null when failed
    bool failed = false;
    Aria2Reply error;  // aria2's message and code, cleaned; hidden when it held the secret
};

// Every call in one request. The request as a whole throws as the single calls do; each call's failure is its
// own result. An answer over maxAnswer is Aria2TooLarge.
std::vector<Aria2CallResult> Aria2Multicall(const Aria2Endpoint& endpoint, const std::vector<Aria2MethodCall>& calls,
                                            std::stop_token stop = {}, std::size_t maxAnswer = kAria2MaxAnswer);

// The same read of an answer that arrived, for calls.size() calls.
std::vector<Aria2CallResult> ReadMulticallAnswer(std::string_view body, long status, std::size_t calls,
                                                 const std::string& place, const std::string& secret);

// A text aria2 sent back, cleaned and cut to maxChars; hidden whole when it holds secret in any form.
Aria2Reply Aria2ShownText(const std::string& text, const std::string& secret, std::size_t maxChars);

// "host:port" of an RPC address, for messages; never its user part or path.
std::string Aria2PlaceOf(const std::string& rpc);

}  // namespace quenlix
