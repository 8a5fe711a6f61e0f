// Readable forms of the fetch limits for error messages ("32 MiB", "30 s", "300 ms").
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace quenlix {

// Picks the largest unit that divides bytes exactly: 33554432 gives "32 MiB", 2048 gives "2 KiB",
// 1500 gives "1500 bytes". Zero skips both units and reads "0 bytes".
inline std::string DescribeSize(std::size_t bytes)
{
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    constexpr std::size_t kKiB = std::size_t{1} << 10;
    if (bytes != 0 && bytes % kMiB == 0) {
        return std::to_string(bytes / kMiB) + " MiB";
    }
    if (bytes != 0 && bytes % kKiB == 0) {
        return std::to_string(bytes / kKiB) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

// Seconds only when exact: 30000 ms gives "30 s", while 1500 ms stays "1500 ms". Zero reads "0
// ms".
inline std::string DescribeDuration(std::chrono::milliseconds duration)
{
    if (duration.count() != 0 && duration.count() % 1000 == 0) {
        return std::to_string(duration.count() / 1000) + " s";
    }
    return std::to_string(duration.count()) + " ms";
}

}  // namespace quenlix
