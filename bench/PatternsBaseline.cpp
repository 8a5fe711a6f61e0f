// The pattern functions as they were before patterns were cached: every call compiles its pattern again, matches
// on the interpreter and checks the UTF-8 of its whole subject again. Kept only as the benchmarks' baseline.
#include "bench/ExtractionBaseline.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "site/CompiledPattern.h"
#include "site/Errors.h"

namespace quenlix::baseline {
namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// UTF mode with every line break counting as one; \d, \w and \s stay ASCII because UCP is left off.
Code Compile(const std::string& pattern)
{
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(pcre2_compile_context_create(nullptr));
    if (!context) {
        throw std::bad_alloc();
    }
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &errorCode,
                            &errorOffset, context.get()));
    if (!code) {
        // Every pattern is a constant of the program: one that does not compile is a bug, not bad input.
        throw std::logic_error("pattern \"" + pattern + "\" does not compile at offset " +
                               std::to_string(errorOffset) + ": " + PatternErrorText(errorCode));
    }
    return code;
}

bool IsUtfError(int result)
{
    return result <= PCRE2_ERROR_UTF8_ERR1 && result >= PCRE2_ERROR_UTF8_ERR21;
}

// One compiled pattern run over one subject, match after match.
class Matcher {
public:
    Matcher(const std::string& text, const std::string& pattern)
        : text_(text), code_(Compile(pattern)), data_(pcre2_match_data_create_from_pattern(code_.get(), nullptr))
    {
        if (!data_) {
            throw std::bad_alloc();
        }
    }

    // Searches from offset; false when nothing more matches. Invalid UTF-8 in the subject counts as no match.
    bool Find(std::size_t offset, std::uint32_t options = 0)
    {
        if (checked_) {
            // The subject was validated on the first call and offsets only ever land on character starts.
            options |= PCRE2_NO_UTF_CHECK;
        }
        const int result = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text_.data()), text_.size(),
                                       offset, options, data_.get(), nullptr);
        checked_ = true;
        if (result >= 0) {
            const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data_.get());
            start_ = vector[0];
            end_ = vector[1];
            return true;
        }
        if (result == PCRE2_ERROR_NOMATCH || IsUtfError(result)) {
            return false;
        }
        throw SiteError(FailureKind::PatternFailed, "pattern match failed: " + PatternErrorText(result));
    }

    std::size_t start() const { return start_; }
    std::size_t end() const { return end_; }
    std::string Text() const { return text_.substr(start_, end_ - start_); }

private:
    const std::string& text_;
    Code code_;
    MatchData data_;
    bool checked_ = false;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// Offset of the character after the one at offset; under newline convention "any" a CR LF pair counts as one.
std::size_t NextCharacter(const std::string& text, std::size_t offset)
{
    if (text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n') {
        return offset + 2;
    }
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
        ++offset;
    }
    return offset;
}

}  // namespace

std::optional<std::string> FirstMatch(const std::string& text, const std::string& pattern)
{
    Matcher matcher(text, pattern);
    if (!matcher.Find(0)) {
        return std::nullopt;
    }
    return matcher.Text();
}

std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern)
{
    Matcher matcher(text, pattern);
    std::vector<std::string> matches;
    std::size_t offset = 0;
    std::uint32_t options = 0;
    for (;;) {
        if (!matcher.Find(offset, options)) {
            if (options == 0 || offset >= text.size()) {
                break;
            }
            // No non-empty match starts where the empty one was: move on one character.
            offset = NextCharacter(text, offset);
            options = 0;
            continue;
        }
        matches.push_back(matcher.Text());
        offset = matcher.end();
        if (matcher.end() > matcher.start()) {
            options = 0;
            continue;
        }
        // After an empty match look for a non-empty one at the same place before moving on; otherwise a
        // pattern like "a*" would find the same empty match forever.
        if (offset >= text.size()) {
            break;
        }
        options = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
    }
    return matches;
}

std::string StripAll(const std::string& text, const std::string& literal)
{
    if (literal.empty()) {
        return text;
    }
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(literal); at != std::string::npos; at = text.find(literal, from)) {
        result.append(text, from, at - from);
        from = at + literal.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

}  // namespace quenlix::baseline
