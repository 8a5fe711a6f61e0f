// Patterns compiled once per process and matched on PCRE2's JIT, in the dialect every extractor is written in:
// UTF mode, newline convention "any", no Unicode properties (so \d, \w and \s stay ASCII).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace quenlix {

// Byte offsets of a match: text.substr(start, end - start) is the matched text.
struct MatchSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

enum class MatchEngine {
    Jit,          // the JIT where it is there; the interpreter for a match the JIT has no resources for
    Interpreter,  // the interpreter only (the reference the JIT must agree with)
};

class CompiledPattern {
public:
    // Throws std::logic_error when the pattern does not compile: every pattern is a constant of the program.
    explicit CompiledPattern(const std::string& source);
    ~CompiledPattern();
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    // Leftmost match in text starting at or after offset; options are PCRE2 match options. Invalid UTF-8 counts as
    // no match unless PCRE2_NO_UTF_CHECK says text is known to be valid. A match whose work exceeds PCRE2's match
    // limits throws ExtractionTooCostly.
    std::optional<MatchSpan> find(std::string_view text, std::size_t offset = 0, std::uint32_t options = 0,
                                  MatchEngine engine = MatchEngine::Jit) const;

    bool jitCompiled() const { return jitCompiled_; }

private:
    pcre2_real_code_8* code_;
    bool jitCompiled_ = false;
};

// The pattern library's own text for one of its error codes.
std::string PatternErrorText(int errorCode);

// The compiled form of source: compiled on first use, then shared by every thread for the life of the process.
const CompiledPattern& Compiled(const std::string& source);

}  // namespace quenlix
