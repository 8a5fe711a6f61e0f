// Handing download addresses to the aria2 download manager over its JSON-RPC interface (HTTP POST).
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

#include "site/Errors.h"

namespace quenlix {

// Where aria2 listens and the token it wants ("" when it was started without --rpc-secret).
struct Aria2Endpoint {
    std::string rpc;
    std::string secret;
};

// Bounds of one request: aria2 answers at once, and its answers are small.
inline constexpr long kAria2ConnectTimeoutMs = 10'000;
inline constexpr long kAria2TotalTimeoutMs = 30'000;
inline constexpr std::size_t kAria2MaxAnswer = 1u << 20;

// Stands in for a text aria2 sent back (a GID, its version, an error message) that held the secret in some form.
inline constexpr const char* kAria2SecretHidden = "aria2 的回答中含有密钥，已隐藏";
inline constexpr const char* kAria2SecretHiddenEnglish = "(hidden: aria2's answer held the secret)";

// A text aria2 sent back, cleaned for showing; empty and hidden when it held the secret.
struct Aria2Reply {
    std::string text;
    bool secretHidden = false;

    std::string chinese() const { return secretHidden ? kAria2SecretHidden : text; }
    std::string english() const { return secretHidden ? kAria2SecretHiddenEnglish : text; }
};

// The Chinese status text of an aria2 failure of kind with its detail (see Aria2Error::detail).
std::string Aria2ChineseReason(FailureKind kind, const std::string& detail);

// A request aria2 did not carry out. No text of it ever holds the secret.
// kind is one of the FailureKind::Aria2… kinds.
class Aria2Error : public SiteError {
public:
    // secretHidden: aria2's own words (detail) held the secret and are replaced by kAria2SecretHidden.
    Aria2Error(FailureKind kind, std::string place, std::string detail = {}, bool secretHidden = false);

    // What the Chinese text names besides the kind: the place (host:port) for Aria2Connect and Aria2Timeout,
    // aria2's or HTTP's words for Aria2HttpStatus and Aria2Refused, else empty.
    const std::string& detail() const { return detail_; }
    // The window's status text, such as "发送到 aria2 失败：无法连接到 aria2（127.0.0.1:6800）" or
    // "aria2 拒绝了请求：密钥不对".
    std::string chinese() const { return Aria2ChineseReason(kind(), detail_); }
    // The same without the "发送到 aria2 失败：" a send puts before a failure that is not aria2's refusal.
    std::string reason() const;
    // what(): one English line for the CLI, such as "aria2 refused the request: Unauthorized".

private:
    std::string detail_;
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

}  // namespace quenlix
