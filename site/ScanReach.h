// Which pages the scanning extractors read themselves and which they hand to the reference extraction.
// The reference's pattern engine gives up on a page whose matching would take one start more than its match
// limit (ten million steps); the scanner has no such limit. A start of any of the patterns walks at most the
// text once, so on pages under kScanReach the reference never gives up and the two agree; a larger page goes to
// the reference, which decides whether it is too costly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quenlix {

constexpr std::size_t kScanReach = std::size_t{4} << 20;

// Whether the scanner reads page; a page it does not is counted as a fallback.
bool WithinScanReach(std::string_view page);

// Pages handed to the reference extraction since the program started, for the benchmarks.
std::uint64_t ReferenceFallbackCount();

}  // namespace quenlix
