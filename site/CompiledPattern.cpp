#include "site/CompiledPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "site/Errors.h"

namespace quenlix {

std::string PatternErrorText(int errorCode)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(errorCode, buffer, sizeof buffer);
    if (length < 0) {
        return "PCRE2 error " + std::to_string(errorCode);
    }
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

namespace {

bool IsUtfError(int result)
{
    return result <= PCRE2_ERROR_UTF8_ERR1 && result >= PCRE2_ERROR_UTF8_ERR21;
}

// Failures that only say the matcher ran out of room or of allowed work, not that there is no match.
bool IsResourceError(int result)
{
    return result == PCRE2_ERROR_JIT_STACKLIMIT || result == PCRE2_ERROR_MATCHLIMIT ||
           result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT || result == PCRE2_ERROR_NOMEMORY;
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Only the whole match is ever read, so one ovector pair does; one block a thread, reused match after match
// (the interpreter keeps its backtracking frames in it too).
pcre2_match_data* ThreadMatchData()
{
    thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create(1, nullptr));
    if (!data) {
        throw std::bad_alloc();
    }
    return data.get();
}

}  // namespace

CompiledPattern::CompiledPattern(const std::string& source)
{
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    if (!context) {
        throw std::bad_alloc();
    }
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF, &errorCode,
                          &errorOffset, context.get());
    if (code_ == nullptr) {
        // Every pattern is a constant of the program: one that does not compile is a bug, not bad input.
        throw std::logic_error("pattern \"" + source + "\" does not compile at offset " + std::to_string(errorOffset) +
                               ": " + PatternErrorText(errorCode));
    }
    // Without a JIT (a platform it does not support, or a library built without it) the interpreter does it all.
    jitCompiled_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
}

CompiledPattern::~CompiledPattern()
{
    pcre2_code_free(code_);
}

std::optional<MatchSpan> CompiledPattern::find(std::string_view text, std::size_t offset, std::uint32_t options,
                                               MatchEngine engine) const
{
    if (offset > text.size()) {
        return std::nullopt;
    }
    if (engine == MatchEngine::Interpreter || !jitCompiled_) {
        options |= PCRE2_NO_JIT;
    }
    pcre2_match_data* data = ThreadMatchData();
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    int result = pcre2_match(code_, subject, text.size(), offset, options, data, nullptr);
    if (IsResourceError(result) && (options & PCRE2_NO_JIT) == 0) {
        // The JIT's stack and limits are not the interpreter's: a match the JIT cannot finish is the
        // interpreter's to decide, so the answer never depends on which engine ran.
        result = pcre2_match(code_, subject, text.size(), offset, options | PCRE2_NO_JIT, data, nullptr);
    }
    if (result >= 0) {
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        return MatchSpan{vector[0], vector[1]};
    }
    if (result == PCRE2_ERROR_NOMATCH || IsUtfError(result)) {
        return std::nullopt;
    }
    if (result == PCRE2_ERROR_NOMEMORY) {
        throw std::bad_alloc();
    }
    if (IsResourceError(result)) {
        throw ExtractionTooCostly("page too complex to read: " + PatternErrorText(result));
    }
    throw SiteError(FailureKind::PatternFailed, "pattern match failed: " + PatternErrorText(result));
}

const CompiledPattern& Compiled(const std::string& source)
{
    // Never destroyed: a job thread still matching while the program ends must not find the cache gone.
    static auto* const mutex = new std::mutex;
    static auto* const cache = new std::unordered_map<std::string, std::unique_ptr<CompiledPattern>>;
    std::lock_guard lock(*mutex);
    if (const auto found = cache->find(source); found != cache->end()) {
        return *found->second;
    }
    auto compiled = std::make_unique<CompiledPattern>(source);
    return *cache->emplace(source, std::move(compiled)).first->second;
}

}  // namespace quenlix
