#include "site/FieldScan.h"

#include <algorithm>

namespace quenlix::scan {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<Span> FindOnOneLine(std::string_view text, std::string_view firstLiteral, std::string_view finalLiteral,
                                  std::size_t from, By firstBy)
{
    for (;;) {
        const std::size_t start = Find(text, firstLiteral, from, firstBy);
        if (start == npos) {
            return std::nullopt;
        }
        const auto end = FindFinalOnLine(text, finalLiteral, start + firstLiteral.size());
        if (!end) {
            return std::nullopt;  // no final literal after this start, so none after a later one either
        }
        if (!end->lineBreak) {
            // The lazy match runs from this start to the first final literal, all on one line.
            return Span{start, end->at + finalLiteral.size()};
        }
        // No start before this line break can reach a final literal without crossing it.
        from = end->at;
    }
}

std::optional<Span> FindLazy(std::string_view text, std::string_view firstLiteral, By firstBy,
                             std::string_view finalLiteral, By finalBy)
{
    const std::size_t start = Find(text, firstLiteral, 0, firstBy);
    if (start == npos) {
        return std::nullopt;
    }
    const std::size_t end = Find(text, finalLiteral, start + firstLiteral.size(), finalBy);
    if (end == npos) {
        return std::nullopt;
    }
    return Span{start, end + finalLiteral.size()};
}

void PageCountSearch::searchBefore(std::size_t end)
{
    constexpr std::string_view kOpen = "共";
    constexpr std::string_view kClose = "页";
    end = std::min(end, text_.size());
    if (digits_ || end <= searched_) {
        return;
    }
    // Starts before end only; the digits and "页" after one may lie past it.
    const std::string_view starts = text_.substr(0, std::min(text_.size(), end + kOpen.size() - 1));
    for (std::size_t at = Find(starts, kOpen, searched_); at != npos; at = Find(starts, kOpen, at + 1)) {
        const std::size_t digits = at + kOpen.size();
        std::size_t digitsEnd = digits;
        while (digitsEnd < text_.size() && IsDigit(text_[digitsEnd])) {
            ++digitsEnd;
        }
        // "\d+" is followed by "页", which is no digit: the greedy run is the only one to try.
        if (digitsEnd > digits && text_.substr(digitsEnd, kClose.size()) == kClose) {
            digits_ = text_.substr(digits, digitsEnd - digits);
            break;
        }
    }
    searched_ = end;
}

std::optional<std::string_view> PageCountSearch::digits()
{
    searchBefore(text_.size());
    return digits_;
}

std::optional<std::string_view> FindPageCountDigits(std::string_view text)
{
    return PageCountSearch(text).digits();
}

// A match of "\d+\." starts where a run of digits starts (it could start a digit earlier otherwise), and each
// "." has at most one run before it: the first "." with a digit before it ends the first match.
std::optional<std::string_view> FindDigitsBeforeDot(std::string_view text)
{
    for (std::size_t dot = Find(text, "."); dot != npos; dot = Find(text, ".", dot + 1)) {
        std::size_t start = dot;
        while (start > 0 && IsDigit(text[start - 1])) {
            --start;
        }
        if (start < dot) {
            return text.substr(start, dot - start);
        }
    }
    return std::nullopt;
}

// As above, a match of "\d+-\d+-\d+" starts where a run of digits starts, so the first "-" that has a run of digits
// before it and "\d+-\d+" after it is the first match's first "-". Each digit is looked at a bounded number of
// times: a run sits between two "-" at most.
std::optional<std::string_view> FindDate(std::string_view text)
{
    const auto digitsFrom = [&](std::size_t at) {
        while (at < text.size() && IsDigit(text[at])) {
            ++at;
        }
        return at;
    };
    for (std::size_t dash = Find(text, "-"); dash != npos; dash = Find(text, "-", dash + 1)) {
        std::size_t start = dash;
        while (start > 0 && IsDigit(text[start - 1])) {
            --start;
        }
        if (start == dash) {
            continue;
        }
        const std::size_t secondDash = digitsFrom(dash + 1);
        if (secondDash == dash + 1 || secondDash >= text.size() || text[secondDash] != '-') {
            continue;
        }
        const std::size_t end = digitsFrom(secondDash + 1);
        if (end > secondDash + 1) {
            return text.substr(start, end - start);
        }
    }
    return std::nullopt;
}

}  // namespace quenlix::scan
