// How search text becomes index keys: characters, the one- and two-character keys, and a literal phrase.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quenlix::library {

// The characters of text, one UTF-8 sequence each; a byte that starts no valid sequence is a character of its own.
std::vector<std::string_view> SplitCharacters(std::string_view text);

// Every distinct character and pair of neighbouring characters of each field, as words the index's plain
// tokenizer keeps whole: "u" or "b" and the hex of the bytes, Latin letters folded to lower case.
std::string ShortKeys(const std::vector<std::string_view>& fields);

// The MATCH text that finds every film whose ShortKeys hold those of text: its one key for one or two characters
// (exact), else every pair of neighbouring characters (films that may hold text, to be checked). Each key is
// quoted, so no character of text is ever read as query syntax.
std::string KeyQuery(std::string_view text);

// Whether text holds folded (written with small Latin letters, as Lower gives it) as whole characters of text, its Latin letters compared folded: what the
// keys find, read from the text itself. A broken character of folded never matches part of a whole one of text.
bool HoldsText(std::string_view text, std::string_view folded);

// At most limit bytes of text, cut before a character that would not fit.
std::string CutToBytes(std::string_view text, std::size_t limit);

}  // namespace quenlix::library
