// Reading JSON from a peer we do not control: a document nested deeper than any honest answer is refused
// before a value is built, so nothing later walks or copies it recursively.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quenlix {

// aria2's deepest answer (a multicall of status objects with their files and URIs) is under ten levels.
inline constexpr int kMaxJsonDepth = 64;

// The parsed document, or nothing when text is not JSON or nests arrays and objects deeper than maxDepth.
std::optional<nlohmann::json> ParseBoundedJson(std::string_view text, int maxDepth = kMaxJsonDepth);

}  // namespace quenlix
