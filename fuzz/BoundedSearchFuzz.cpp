// The fast paths against the plain ones on any bytes: the UTF-8 check agrees with the pattern library's own, and
// the bounded searches find exactly what a plain search of the whole pattern finds.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "site/BoundedSearch.h"
#include "site/CompiledPattern.h"
#include "site/Utf8.h"
#include "tests/support/PlainSearch.h"

namespace {

using quenlix::Compiled;
using quenlix::CompiledPattern;
using quenlix::fuzz::Require;
using quenlix::test::PlainAll;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = quenlix::fuzz::Bytes(data, size);
    const bool valid = quenlix::IsValidUtf8(text);
    Require(valid == quenlix::fuzz::IsWellFormedUtf8(text), "UTF-8 check agrees with the library's");
    // Only valid UTF-8 goes on to the searches; other input ends after the validator check.
    if (!valid) {
        return 0;
    }

    struct OneLine {
        const char* pattern;
        const char* first;
        const char* final;
    };
    // Each lazy one-line pattern comes with the literal text it starts with and ends with, and
    // both are passed to FirstMatchOnOneLine alongside the compiled pattern.
    for (const auto& [source, first, final] :
         {OneLine{"\"ulink\">.*?</a>", "\"ulink\">", "</a>"}, OneLine{"'>.*?</a", "'>", "</a"},
          OneLine{"◎.*?<font color='#", "◎", "<font color='#"}, OneLine{"\"ftp://.*?\"", "\"ftp://", "\""}}) {
        const CompiledPattern& pattern = Compiled(source);
        std::vector<std::string_view> bounded;
        for (std::size_t from = 0;;) {
            const auto match = quenlix::FirstMatchOnOneLine(pattern, text, first, final, from);
            if (!match) {
                break;
            }
            bounded.push_back(*match);
            // The next search starts where this match ends, as a plain find-all continues, so
            // matches never overlap; the offset comes from the view's pointer into text.
            from = static_cast<std::size_t>(match->data() + match->size() - text.data());
        }
        Require(bounded == PlainAll(pattern, text), "one-line search agrees with a plain search");
    }

    const std::string head = "/\\w+/\\w+/\\w+/\\d+/\\d+\\.html'>";
    std::vector<std::string_view> blocks;
    // LazyBlocks gets the head pattern and the terminator "</font> " separately, and its blocks
    // must equal a plain search of the head followed by a lazy run of any characters up to that
    // terminator.
    quenlix::LazyBlocks lazy(Compiled(head), text, "</font> ");
    while (const auto block = lazy.next()) {
        blocks.push_back(*block);
    }
    Require(blocks == PlainAll(Compiled(head + "[\\S\\s]*?</font> "), text), "blocks agree with a plain search");

    for (const char* digits : {"\\d+\\.", "\\d+-\\d+-\\d+"}) {
        const auto plain = Compiled(digits).find(text);
        // Prefixing (?<!\d) must not move the first match, because a leftmost digit run already
        // starts where no digit precedes it: in "x12.3" both patterns match "12.".
        const auto anchored = Compiled(std::string("(?<!\\d)") + digits).find(text);
        Require(plain.has_value() == anchored.has_value() &&
                    (!plain || (plain->start == anchored->start && plain->end == anchored->end)),
                "a digit-run look-behind changes no first match");
    }
    return 0;
}
