/*
 * Sends one JSON-RPC request to aria2 as an HTTP POST through libcurl and turns what comes back
 * into either a shown reply or an Aria2Error. Aria2AddUri and Aria2GetVersion build their params
 * and pass them to Call, which returns the raw body and HTTP status. ReadAddUriAnswer or
 * ReadVersionAnswer then read that answer, both through ReadResult for the JSON-RPC envelope.
 * Every text aria2 sent goes through ShownReply, so one that echoes the secret is replaced whole.
 * Each failure carries a host:port place from PlaceOf, an English line for what() and a detail
 * that the Chinese text is built from.
 */
#include "site/Aria2Rpc.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <utility>
#include <string_view>
#include <nlohmann/json.hpp>

#include "site/BoundedJson.h"
#include "site/OneUri.h"
#include "site/OutsideText.h"
#include "site/SecretMask.h"

namespace quenlix {

namespace {

// reason() strips this by a byte comparison, so it must match the start of the Aria2ChineseReason
// texts exactly.
constexpr std::string_view kSendFailed = "发送到 aria2 失败：";

// The English line for what(). The constructor passes the hidden marker instead of detail when the
// secret was found, so this never quotes aria2's words in that case. Kinds with no case here get
// the generic line.
std::string EnglishReason(FailureKind kind, const std::string& place, const std::string& detail)
{
    switch (kind) {
    case FailureKind::Aria2BadAddress:
        return "the aria2 RPC address is not an http or https address";
    case FailureKind::Aria2Connect:
        return "cannot connect to aria2 at " + place;
    case FailureKind::Aria2Timeout:
        return "aria2 at " + place + " did not answer in time";
    case FailureKind::Aria2NoAnswer:
        return "aria2 at " + place + " closed the connection without an answer";
    case FailureKind::Aria2HttpStatus:
        return "aria2 at " + place + " answered HTTP " + detail + " without a JSON-RPC answer";
    case FailureKind::Aria2TooLarge:
        return "aria2's answer is larger than 1 MiB";
    case FailureKind::Aria2NotJsonRpc:
        return "aria2's answer is not a JSON-RPC answer";
    case FailureKind::Aria2Unauthorized:
        return "aria2 refused the request: Unauthorized (wrong secret)";
    case FailureKind::Aria2Refused:
        return "aria2 refused the request: " + detail;
    default:
        break;
    }
    return "sending to aria2 failed";
}

// With these deleters, unique_ptr frees the easy handle and the header list on every throw path in
// Call.
struct CurlDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Both libcurl callbacks reach this one object through their user pointer. overCap lets Call tell
// a refused answer from other transfer errors, since both end the same way inside libcurl.
struct Answer {
    std::string body;
    bool overCap = false;
    std::stop_token stop;
};

// Returning fewer bytes than given makes libcurl abort the transfer with a write error. The test
// subtracts, so it cannot overflow: body never exceeds kAria2MaxAnswer. Example: with a body of 1
// 048 000 bytes and a 600-byte chunk, 600 > 576, so the chunk is refused.
std::size_t OnAnswerBytes(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& answer = *static_cast<Answer*>(user);
    const std::size_t length = size * count;
    if (length > kAria2MaxAnswer - answer.body.size()) {
        answer.overCap = true;
        return 0;
    }
    answer.body.append(data, length);
    return length;
}

// A nonzero return aborts the transfer, so a stop request ends the wait without running to the 30
// s limit.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Answer*>(user)->stop.stop_requested() ? 1 : 0;
}

// "host:port" of the RPC address, for messages; never its user part or path.
std::string PlaceOf(const std::string& rpc)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, rpc.c_str(), 0) != CURLUE_OK) {
        return "?";
    }
    char* host = nullptr;
    char* port = nullptr;
    std::string place;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        place = std::string(host) + ":" + port;
    }
    curl_free(host);
    curl_free(port);
    // The host comes from the user's configuration, so it is cleaned and capped at 80 characters.
    return CleanOutsideText(place.empty() ? "?" : place, 80);
}

// A text aria2 sent back, ready to show: hidden as a whole when it holds the secret in any form, since a
// server that quotes the request back may have escaped it on the way.
Aria2Reply ShownReply(const std::string& text, const std::string& secret, std::size_t maxChars)
{
    // Cleaning replaces characters and may cut, so what it leaves is checked as well.
    std::string cleaned = CleanOutsideText(text, maxChars);
    if (HoldsSecret(text, secret) || HoldsSecret(cleaned, secret)) {
        return {{}, true};
    }
    return {std::move(cleaned), false};
}

// The result member of aria2's answer, or an Aria2Error.
nlohmann::json ReadResult(std::string_view body, long status, const std::string& place, const std::string& secret)
{
    // aria2 sends its error objects with a 4xx status, so the answer is read whatever the status.
    const std::optional<nlohmann::json> parsed = ParseBoundedJson(body);
    // A body that is not a JSON object is reported by its status when that is not 2xx, and
    // otherwise as not JSON-RPC.
    if (!parsed || !parsed->is_object()) {
        if (status < 200 || status > 299) {
            const Aria2Reply shown = ShownReply(std::to_string(status), secret, 8);
            throw Aria2Error(FailureKind::Aria2HttpStatus, place, shown.text, shown.secretHidden);
        }
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
    }
    // An error member wins over result. Only the exact message "Unauthorized" gets its own kind,
    // which carries no text from aria2.
    if (const auto error = parsed->find("error"); error != parsed->end()) {
        std::string message;
        std::string code;
        if (error->is_object()) {
            if (const auto text = error->find("message"); text != error->end() && text->is_string()) {
                message = text->get<std::string>();
            }
            // Only an integer code is kept: {"code":1,"message":"x"} becomes "x (code 1)".
            if (const auto number = error->find("code"); number != error->end() && number->is_number_integer()) {
                code = " (code " + std::to_string(number->get<long long>()) + ")";
            }
        }
        if (message == "Unauthorized") {
            throw Aria2Error(FailureKind::Aria2Unauthorized, place);
        }
        // The code is the server's too: a server that knows the token could spell it there.
        const Aria2Reply shown =
            ShownReply((message.empty() ? std::string("unknown error") : message) + code, secret, kOutsideTextChars);
        throw Aria2Error(FailureKind::Aria2Refused, place, shown.text, shown.secretHidden);
    }
    const auto found = parsed->find("result");
    // A result that came with a non-2xx status is still not taken as an answer.
    if (found == parsed->end() || status < 200 || status > 299) {
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
    }
    return *found;
}

// One JSON-RPC call: aria2's answer and its HTTP status.
std::pair<std::string, long> Call(const Aria2Endpoint& endpoint, const std::string& method, nlohmann::json params,
                                  std::stop_token stop)
{
    // The place is computed before the scheme check, so even an Aria2BadAddress error has it.
    const std::string place = PlaceOf(endpoint.rpc);
    const auto failure = [&](FailureKind kind) { return Aria2Error(kind, place); };
    // This is a plain prefix match, so only lower-case schemes pass.
    const bool http = endpoint.rpc.starts_with("http://") || endpoint.rpc.starts_with("https://");
    if (!http) {
        throw failure(FailureKind::Aria2BadAddress);
    }
    // The secret travels as the first positional parameter, "token:" followed by the secret. With
    // no secret, params go out unchanged.
    if (!endpoint.secret.empty()) {
        params.insert(params.begin(), "token:" + endpoint.secret);
    }
    const nlohmann::json request = {
        {"jsonrpc", "2.0"}, {"id", "quenlix"}, {"method", method}, {"params", std::move(params)}};
    // Text that is not UTF-8 cannot travel in JSON; it is replaced rather than dropping the whole request.
    const std::string body = request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    // The static local runs curl_global_init once, and its initialisation is thread-safe in C++.
    // If it fails, every later call fails as Aria2Connect.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    std::unique_ptr<CURL, CurlDeleter> easy(initialised == CURLE_OK ? curl_easy_init() : nullptr);
    std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    if (!easy || !headers) {
        throw failure(FailureKind::Aria2Connect);
    }
    Answer answer;
    answer.stop = stop;
    CURL* handle = easy.get();
    bool set = true;
    // Folds every setopt result into set, so one check after all the options suffices. After the
    // first failure, later options are skipped by short-circuit evaluation.
    const auto option = [&](CURLoption name, auto value) {
        set = set && curl_easy_setopt(handle, name, value) == CURLE_OK;
    };
    option(CURLOPT_URL, endpoint.rpc.c_str());
    option(CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so the request carrying the token reaches only the configured
    // address. A 3xx answer then fails in ReadResult.
    option(CURLOPT_FOLLOWLOCATION, 0L);
    option(CURLOPT_PROXY, "");  // aria2 is the user's own: never through a proxy
    // Stops libcurl from using signals for its timeouts, which matters when Call runs off the main
    // thread.
    option(CURLOPT_NOSIGNAL, 1L);
    // libcurl does not copy POSTFIELDS, so body must outlive curl_easy_perform, which it does as a
    // local here.
    option(CURLOPT_POSTFIELDS, body.c_str());
    option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    option(CURLOPT_HTTPHEADER, headers.get());
    option(CURLOPT_CONNECTTIMEOUT_MS, kAria2ConnectTimeoutMs);
    option(CURLOPT_TIMEOUT_MS, kAria2TotalTimeoutMs);
    option(CURLOPT_WRITEFUNCTION, OnAnswerBytes);
    option(CURLOPT_WRITEDATA, &answer);
    // Without this, libcurl never calls OnProgress, and a stop request would go unseen until the
    // timeout.
    option(CURLOPT_NOPROGRESS, 0L);
    option(CURLOPT_XFERINFOFUNCTION, OnProgress);
    option(CURLOPT_XFERINFODATA, &answer);
    if (!set) {
        throw failure(FailureKind::Aria2Connect);
    }
    const CURLcode result = curl_easy_perform(handle);
    // Order matters here. An abort from OnProgress or OnAnswerBytes also yields a libcurl error
    // code, which the last check would call Aria2Connect. So cancellation and overCap are tested
    // first.
    if (stop.stop_requested()) {
        throw FetchCancelled();
    }
    if (answer.overCap) {
        throw failure(FailureKind::Aria2TooLarge);
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        throw failure(FailureKind::Aria2Timeout);
    }
    if (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_URL_MALFORMAT) {
        throw failure(FailureKind::Aria2BadAddress);
    }
    // Something was there and took the connection, but ended it without a whole answer.
    if (result == CURLE_GOT_NOTHING || result == CURLE_RECV_ERROR) {
        throw failure(FailureKind::Aria2NoAnswer);
    }
    if (result != CURLE_OK) {
        throw failure(FailureKind::Aria2Connect);
    }
    // status stays 0 if libcurl reports none, and ReadResult treats 0 as a non-2xx status.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return {std::move(answer.body), status};
}

}  // namespace

// detail_ keeps the place for Aria2Connect, Aria2Timeout and Aria2NoAnswer. It keeps aria2's
// words, or the hidden marker, for Aria2HttpStatus and Aria2Refused, and nothing for the other
// kinds.
Aria2Error::Aria2Error(FailureKind kind, std::string place, std::string detail, bool secretHidden)
    : SiteError(kind, EnglishReason(kind, place, secretHidden ? kAria2SecretHiddenEnglish : detail)),
      detail_(kind == FailureKind::Aria2Connect || kind == FailureKind::Aria2Timeout ||
                      kind == FailureKind::Aria2NoAnswer
                  ? std::move(place)
              : kind == FailureKind::Aria2HttpStatus || kind == FailureKind::Aria2Refused
                  ? (secretHidden ? std::string(kAria2SecretHidden) : std::move(detail))
                  : std::string())
{
}

// The Aria2Unauthorized and Aria2Refused texts lack the kSendFailed prefix, so reason() returns
// them whole.
std::string Aria2ChineseReason(FailureKind kind, const std::string& detail)
{
    switch (kind) {
    case FailureKind::Aria2BadAddress:
        return "发送到 aria2 失败：aria2 地址不是 http 地址";
    case FailureKind::Aria2Connect:
        return "发送到 aria2 失败：无法连接到 aria2（" + detail + "）";
    case FailureKind::Aria2Timeout:
        return "发送到 aria2 失败：aria2 没有及时回应（" + detail + "）";
    case FailureKind::Aria2NoAnswer:
        return "发送到 aria2 失败：aria2 关闭了连接，没有回答（" + detail + "）";
    case FailureKind::Aria2HttpStatus:
        return "发送到 aria2 失败：aria2 回应了 HTTP " + detail;
    case FailureKind::Aria2TooLarge:
        return "发送到 aria2 失败：aria2 的回应过大";
    case FailureKind::Aria2NotJsonRpc:
        return "发送到 aria2 失败：aria2 的回应无法识别";
    case FailureKind::Aria2Unauthorized:
        return "aria2 拒绝了请求：密钥不对";
    case FailureKind::Aria2Refused:
        return "aria2 拒绝了请求：" + detail;
    default:
        break;  // not an aria2 kind
    }
    return "发送到 aria2 失败";
}

std::string Aria2Error::reason() const
{
    const std::string text = chinese();
    return text.starts_with(kSendFailed) ? text.substr(kSendFailed.size()) : text;
}

Aria2Reply ReadAddUriAnswer(std::string_view body, long status, const std::string& place, const std::string& secret)
{
    const nlohmann::json result = ReadResult(body, status, place, secret);
    // The GID must be a non-empty string, and it is shown capped at 64 characters.
    if (!result.is_string() || result.get_ref<const std::string&>().empty()) {
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
    }
    return ShownReply(result.get<std::string>(), secret, 64);
}

Aria2Reply ReadVersionAnswer(std::string_view body, long status, const std::string& place, const std::string& secret)
{
    const nlohmann::json result = ReadResult(body, status, place, secret);
    // find is called only on an object, since result may be of any JSON type. The version is shown
    // capped at 40 characters.
    const auto version = result.is_object() ? result.find("version") : result.end();
    if (!result.is_object() || version == result.end() || !version->is_string()) {
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
    }
    return ShownReply(version->get<std::string>(), secret, 40);
}

Aria2Reply Aria2AddUri(const Aria2Endpoint& endpoint, const std::string& address, std::stop_token stop)
{
    // params is one array holding one array of URIs, and Call puts the token in front of it.
    const auto [body, status] =
        Call(endpoint, "aria2.addUri", nlohmann::json::array({nlohmann::json::array({AsOneUri(address)})}), stop);
    // The place is parsed again here so that the reader's errors name it too.
    return ReadAddUriAnswer(body, status, PlaceOf(endpoint.rpc), endpoint.secret);
}

Aria2Reply Aria2GetVersion(const Aria2Endpoint& endpoint, std::stop_token stop)
{
    const auto [body, status] = Call(endpoint, "aria2.getVersion", nlohmann::json::array(), stop);
    return ReadVersionAnswer(body, status, PlaceOf(endpoint.rpc), endpoint.secret);
}

}  // namespace quenlix
