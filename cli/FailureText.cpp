#include "cli/FailureText.h"

#include "site/Errors.h"
#include "site/OutsideText.h"

namespace quenlix::cli {

std::string OneLine(const std::string& text)
{
    constexpr std::size_t kLongestMessage = 1000;  // room for an address given on the command line
    return CleanOutsideText(text, kLongestMessage);
}

std::string FailureText(const std::exception& error)
{
    const auto* fetch = dynamic_cast<const FetchError*>(&error);
    if (fetch && fetch->statusCode() != 0) {
        std::string reason = std::to_string(fetch->statusCode());
        if (!fetch->statusText().empty()) {
            reason += " " + fetch->statusText();
        }
        return OneLine(reason);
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
        return "unknown failure";
    }
}

}  // namespace quenlix::cli
