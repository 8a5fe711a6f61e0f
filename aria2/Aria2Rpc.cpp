/*
 * Talks JSON-RPC to aria2 over HTTP POST. Call and Aria2Multicall build the request with the
 * secret as a leading "token:" parameter, Post sends it through HttpTransfer with aria2's time and
 * size limits, and the Read*Answer functions check the answer's shape. A failure at any step
 * becomes an Aria2Error with a FailureKind, a host:port place and, for some kinds, a detail. The
 * texts taken from answers here (GIDs, version, error words, the HTTP status) pass through
 * ShownReply, which hides a text whole when it holds the secret.
 */
#include "aria2/Aria2Rpc.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "site/BoundedJson.h"
#include "site/HttpTransfer.h"
#include "site/OneUri.h"
#include "site/OutsideText.h"
#include "site/SecretMask.h"

namespace quenlix {

namespace {

std::string EnglishReason(FailureKind kind, const std::string& place, const std::string& detail)
{
    // detail is the HTTP status for Aria2HttpStatus, aria2's words for Aria2Refused and the exit
    // status for Aria2GaveUp. Other kinds ignore it, and any kind not listed gets the generic text
    // at the end.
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
    case FailureKind::Aria2NotInstalled:
        return "aria2c is not installed (no aria2c on PATH): install the package aria2";
    case FailureKind::Aria2GaveUp:
        return "aria2c ended unexpectedly again and again and is not restarted any more (last exit status " + detail +
               ")";
    default:
        break;
    }
    return "sending to aria2 failed";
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

// aria2's words on a failed call: its message and code, cleaned, hidden whole when they hold the secret.
Aria2Reply ErrorWords(const nlohmann::json& error, const std::string& secret)
{
    std::string message;
    std::string code;
    if (error.is_object()) {
        if (const auto text = error.find("message"); text != error.end() && text->is_string()) {
            message = text->get<std::string>();
        }
        if (const auto number = error.find("code"); number != error.end() && number->is_number_integer()) {
            // A missing or non-integer code adds nothing; for example, message "file not found"
            // with code 1 gives "file not found (code 1)".
            code = " (code " + std::to_string(number->get<long long>()) + ")";
        }
    }
    // The code is the server's too: a server that knows the token could spell it there.
    return ShownReply((message.empty() ? std::string("unknown error") : message) + code, secret, kOutsideTextChars);
}

// The result member of aria2's answer, or an Aria2Error.
nlohmann::json ReadResult(std::string_view body, long status, const std::string& place, const std::string& secret)
{
    // aria2 sends its error objects with a 4xx status, so the answer is read whatever the status.
    const std::optional<nlohmann::json> parsed = ParseBoundedJson(body);
    // When the answer is not a JSON object, a non-2xx answer reports its status and a 2xx answer
    // reports that it is not JSON-RPC.
    if (!parsed || !parsed->is_object()) {
        if (status < 200 || status > 299) {
            // Even the status number goes through ShownReply, capped at 8 characters, since a
            // secret made of digits could match it.
            const Aria2Reply shown = ShownReply(std::to_string(status), secret, 8);
            throw Aria2Error(FailureKind::Aria2HttpStatus, place, shown.text, shown.secretHidden);
        }
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
    }
    if (const auto error = parsed->find("error"); error != parsed->end()) {
        // Only the exact message "Unauthorized" becomes its own kind, shown as a wrong secret; any
        // other error object becomes Aria2Refused with aria2's words.
        if (error->is_object() && error->value("message", nlohmann::json()) == "Unauthorized") {
            throw Aria2Error(FailureKind::Aria2Unauthorized, place);
        }
        const Aria2Reply shown = ErrorWords(*error, secret);
        throw Aria2Error(FailureKind::Aria2Refused, place, shown.text, shown.secretHidden);
    }
    const auto found = parsed->find("result");
    // A result that comes with a non-2xx status is refused too, as is an object that has neither
    // error nor result.
    if (found == parsed->end() || status < 200 || status > 299) {
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
    }
    return *found;
}

// What a failed transfer means for aria2: the transfer's own kinds are the page fetcher's.
FailureKind Aria2KindOf(FailureKind transfer)
{
    switch (transfer) {
    case FailureKind::BadAddress:
        return FailureKind::Aria2BadAddress;
    case FailureKind::ConnectTimeout:
    case FailureKind::Idle:
    case FailureKind::Deadline:
        return FailureKind::Aria2Timeout;
    case FailureKind::BodyTooLarge:
        return FailureKind::Aria2TooLarge;
    // Something was there and took the connection, but ended it without a whole answer.
    case FailureKind::ConnectionLost:
    case FailureKind::HeaderTooLarge:
    case FailureKind::BadResponse:
        return FailureKind::Aria2NoAnswer;
    // Any other transfer failure counts as aria2 not being reached.
    default:
        return FailureKind::Aria2Connect;
    }
}

// One JSON-RPC request: aria2's answer and its HTTP status.
std::pair<std::string, long> Post(const Aria2Endpoint& endpoint, const nlohmann::json& request, std::stop_token stop,
                                  std::size_t maxAnswer)
{
    // The place is worked out first, so even the bad-address error names host and port.
    const std::string place = Aria2PlaceOf(endpoint.rpc);
    const bool http = endpoint.rpc.starts_with("http://") || endpoint.rpc.starts_with("https://");
    if (!http) {
        throw Aria2Error(FailureKind::Aria2BadAddress, place);
    }
    HttpRequest post;
    post.method = HttpMethod::Post;
    post.url = endpoint.rpc;
    post.headers = {"Content-Type: application/json", "Accept: application/json"};
    // Text that is not UTF-8 cannot travel in JSON; it is replaced rather than dropping the whole request.
    post.body = request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    post.limits.connectTimeout = std::chrono::milliseconds(kAria2ConnectTimeoutMs);
    // The idle limit equals the overall limit, so an aria2 that stays silent is cut off only by
    // the overall timeout.
    post.limits.idleTimeout = std::chrono::milliseconds(kAria2TotalTimeoutMs);
    post.limits.overallTimeout = std::chrono::milliseconds(kAria2TotalTimeoutMs);
    post.limits.maxBody = maxAnswer;
    try {
        HttpResponse response = HttpTransfer(post, std::move(stop));
        // The body is returned whatever the status; ReadResult decides what a non-2xx status
        // means.
        return {std::move(response.body), response.status};
    } catch (const FetchError& error) {
        // Only the FetchError's kind is kept, remapped to an aria2 kind; its own text is dropped.
        throw Aria2Error(Aria2KindOf(error.kind()), place);
    }
}

nlohmann::json WithToken(const Aria2Endpoint& endpoint, nlohmann::json params)
{
    if (!endpoint.secret.empty()) {
        // The token must be aria2's first parameter, so it goes in front of the call's own
        // parameters; for example, [["u"]] becomes ["token:s", ["u"]]. With no secret the
        // parameters go unchanged.
        params.insert(params.begin(), "token:" + endpoint.secret);
    }
    return params;
}

std::pair<std::string, long> Call(const Aria2Endpoint& endpoint, const std::string& method, nlohmann::json params,
                                  std::stop_token stop)
{
    const nlohmann::json request = {
        {"jsonrpc", "2.0"}, {"id", "quenlix"}, {"method", method}, {"params", WithToken(endpoint, std::move(params))}};
    return Post(endpoint, request, std::move(stop), kAria2MaxAnswer);
}

}  // namespace

// Exposes ShownReply to Aria2Downloads, which uses it for GIDs, messages and paths.
Aria2Reply Aria2ShownText(const std::string& text, const std::string& secret, std::size_t maxChars)
{
    return ShownReply(text, secret, maxChars);
}

// When secretHidden is set, the English reason gets the hidden-secret phrase instead of detail.
// detail_ keeps the place for the connection kinds, and the detail for the status, refused and
// gave-up kinds unless it is hidden; every other kind keeps nothing.
Aria2Error::Aria2Error(FailureKind kind, std::string place, std::string detail, bool secretHidden)
    : SiteError(kind, EnglishReason(kind, place, secretHidden ? kAria2SecretHiddenEnglish : detail)),
      detail_(kind == FailureKind::Aria2Connect || kind == FailureKind::Aria2Timeout ||
                      kind == FailureKind::Aria2NoAnswer
                  ? std::move(place)
              : (kind == FailureKind::Aria2HttpStatus || kind == FailureKind::Aria2Refused ||
                 kind == FailureKind::Aria2GaveUp) &&
                      !secretHidden
                  ? std::move(detail)
                  : std::string()),
      secretHidden_(secretHidden)
{
}

std::string Aria2PlaceOf(const std::string& rpc)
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
    return CleanOutsideText(place.empty() ? "?" : place, 80);
}

Aria2Reply ReadAddUriAnswer(std::string_view body, long status, const std::string& place, const std::string& secret)
{
    const nlohmann::json result = ReadResult(body, status, place, secret);
    // An empty string is no GID and counts as a malformed answer, as does any result that is not a
    // string.
    if (!result.is_string() || result.get_ref<const std::string&>().empty()) {
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
    }
    return ShownReply(result.get<std::string>(), secret, 64);
}

Aria2Reply ReadVersionAnswer(std::string_view body, long status, const std::string& place, const std::string& secret)
{
    const nlohmann::json result = ReadResult(body, status, place, secret);
    // version is looked up only when the result is an object, and the text is capped at 40
    // characters.
    const auto version = result.is_object() ? result.find("version") : result.end();
    if (!result.is_object() || version == result.end() || !version->is_string()) {
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
    }
    return ShownReply(version->get<std::string>(), secret, 40);
}

Aria2Reply Aria2AddUri(const Aria2Endpoint& endpoint, const std::string& address, std::stop_token stop)
{
    // addUri's first parameter is a list of URIs for one download, so the single URI from AsOneUri
    // goes inside an array of its own.
    const auto [body, status] =
        Call(endpoint, "aria2.addUri", nlohmann::json::array({nlohmann::json::array({AsOneUri(address)})}), stop);
    return ReadAddUriAnswer(body, status, Aria2PlaceOf(endpoint.rpc), endpoint.secret);
}

Aria2Reply Aria2GetVersion(const Aria2Endpoint& endpoint, std::stop_token stop)
{
    const auto [body, status] = Call(endpoint, "aria2.getVersion", nlohmann::json::array(), stop);
    return ReadVersionAnswer(body, status, Aria2PlaceOf(endpoint.rpc), endpoint.secret);
}

std::vector<Aria2CallResult> ReadMulticallAnswer(std::string_view body, long status, std::size_t calls,
                                                 const std::string& place, const std::string& secret)
{
    const nlohmann::json result = ReadResult(body, status, place, secret);
    // The answer must hold exactly one entry per call, in call order, which lets callers match
    // results to calls by index.
    if (!result.is_array() || result.size() != calls) {
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
    }
    std::vector<Aria2CallResult> results;
    results.reserve(calls);
    for (const nlohmann::json& answer : result) {
        Aria2CallResult one;
        // A call's success is its result wrapped in an array of one; a failure is an error object.
        if (answer.is_array() && answer.size() == 1) {
            one.result = answer.front();
        } else if (answer.is_object()) {
            // A wrong token is refused call by call; it is the request's failure, not each call's.
            if (answer.value("message", nlohmann::json()) == "Unauthorized") {
                throw Aria2Error(FailureKind::Aria2Unauthorized, place);
            }
            one.failed = true;
            one.error = ErrorWords(answer, secret);
        } else {
            // Any other shape, such as an array of two, makes the whole answer unreadable rather
            // than marking one call as failed.
            throw Aria2Error(FailureKind::Aria2NotJsonRpc, place);
        }
        results.push_back(std::move(one));
    }
    return results;
}

std::vector<Aria2CallResult> Aria2Multicall(const Aria2Endpoint& endpoint, const std::vector<Aria2MethodCall>& calls,
                                            std::stop_token stop, std::size_t maxAnswer)
{
    // An empty batch sends no request and returns no results.
    if (calls.empty()) {
        return {};
    }
    nlohmann::json list = nlohmann::json::array();
    for (const Aria2MethodCall& call : calls) {
        // Each inner call carries the token itself; the outer system.multicall has only the list
        // as its parameter.
        list.push_back({{"methodName", call.method}, {"params", WithToken(endpoint, call.params)}});
    }
    const nlohmann::json request = {{"jsonrpc", "2.0"},
                                    {"id", "quenlix"},
                                    {"method", "system.multicall"},
                                    {"params", nlohmann::json::array({std::move(list)})}};
    // Unlike Call, which always uses kAria2MaxAnswer, this takes its answer limit from the caller,
    // so a listing can allow a larger answer.
    const auto [body, status] = Post(endpoint, request, std::move(stop), maxAnswer);
    return ReadMulticallAnswer(body, status, calls.size(), Aria2PlaceOf(endpoint.rpc), endpoint.secret);
}

}  // namespace quenlix
