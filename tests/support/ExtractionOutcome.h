// What an extraction gave: its result, or the kind and message of the failure it raised. Lets the scanning
// extractors be held against the pattern rules failure for failure as well as row for row.
#pragma once

#include <ostream>
#include <string>
#include <typeinfo>

#include "site/Errors.h"
#include "site/Listing.h"

namespace quenlix::test {

inline bool Same(const ListingResult& a, const ListingResult& b)
{
    if (a.pageCount != b.pageCount || a.rows.size() != b.rows.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        const ListingRow& x = a.rows[i];
        const ListingRow& y = b.rows[i];
        if (x.title != y.title || x.date != y.date || x.intro != y.intro || x.link != y.link) {
            return false;
        }
    }
    return true;
}

inline bool Same(const std::string& a, const std::string& b)
{
    return a == b;
}

template <typename Result>
struct Outcome {
    Result result{};
    std::string failure;  // empty when the extraction succeeded
};

template <typename Result>
bool operator==(const Outcome<Result>& a, const Outcome<Result>& b)
{
    return a.failure == b.failure && Same(a.result, b.result);
}

template <typename Extract>
auto OutcomeOf(Extract extract) -> Outcome<decltype(extract())>
{
    try {
        return {extract(), {}};
    } catch (const SiteError& error) {
        // The most derived kind: a Cancelled must not pass for a ConversionError.
        return {{}, std::string(typeid(error).name()) + ": " + error.what()};
    }
}

inline void PrintTo(const Outcome<ListingResult>& outcome, std::ostream* out)
{
    *out << "failure \"" << outcome.failure << "\", page count "
         << (outcome.result.pageCount ? std::to_string(*outcome.result.pageCount) : "none") << ", rows:";
    for (const ListingRow& row : outcome.result.rows) {
        *out << "\n  [" << row.title << "] [" << row.date << "] [" << row.intro << "] [" << row.link.value_or("none")
             << "]";
    }
}

inline void PrintTo(const Outcome<std::string>& outcome, std::ostream* out)
{
    *out << "failure \"" << outcome.failure << "\", text [" << outcome.result << "]";
}

}  // namespace quenlix::test
