#include "cli/FailureText.h"

#include <optional>

#include "site/Errors.h"
#include "site/OutsideText.h"

namespace quenlix::cli {

std::string OneLine(const std::string& text)
{
    constexpr std::size_t kLongestMessage = 1000;  // room for an address given on the command line
    return CleanOutsideText(text, kLongestMessage);
}

// Built with -Werror=switch: a kind without a text does not compile.
std::string FailureText(const std::exception& error)
{
    const std::optional<FailureKind> kind = FailureKindOf(error);
    if (!kind) {
        return OneLine(std::string("internal error: ") + error.what());
    }
    switch (*kind) {
    case FailureKind::Status:
        if (const auto* fetch = dynamic_cast<const FetchError*>(&error); fetch && fetch->statusCode() != 0) {
            std::string reason = std::to_string(fetch->statusCode());
            if (!fetch->statusText().empty()) {
                reason += " " + fetch->statusText();
            }
            return OneLine(reason);
        }
        break;
    case FailureKind::OutOfMemory:
        return "out of memory";
    // The site client's own message says what happened and to what address, size or limit.
    case FailureKind::BadAddress:
    case FailureKind::Resolve:
    case FailureKind::Connect:
    case FailureKind::ConnectTimeout:
    case FailureKind::Idle:
    case FailureKind::Deadline:
    case FailureKind::BodyTooLarge:
    case FailureKind::HeaderTooLarge:
    case FailureKind::ConnectionLost:
    case FailureKind::BadResponse:
    case FailureKind::HttpClient:
    case FailureKind::Damaged:
    case FailureKind::InflatedTooLarge:
    case FailureKind::TooCostly:
    case FailureKind::NotANumber:
    case FailureKind::PatternFailed:
    case FailureKind::NoAnnouncement:
    case FailureKind::Cancelled:
    // aria2's failures name the place and aria2's own words, never the secret.
    case FailureKind::Aria2BadAddress:
    case FailureKind::Aria2Connect:
    case FailureKind::Aria2Timeout:
    case FailureKind::Aria2NoAnswer:
    case FailureKind::Aria2HttpStatus:
    case FailureKind::Aria2TooLarge:
    case FailureKind::Aria2NotJsonRpc:
    case FailureKind::Aria2Unauthorized:
    case FailureKind::Aria2Refused:
    case FailureKind::Aria2NotInstalled:
    case FailureKind::Aria2GaveUp:
        break;
    }
    return OneLine(error.what());
}

std::string FailureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return FailureText(caught);
    } catch (...) {
        return "internal error: unknown failure";
    }
}

}  // namespace quenlix::cli
