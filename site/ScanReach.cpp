/*
 * Decides whether the scanner reads a page, counting each page of kScanReach bytes or more in a
 * process-wide relaxed atomic counter.
 */
#include "site/ScanReach.h"

#include <atomic>

namespace quenlix {
namespace {

std::atomic<std::uint64_t> fallbacks{0};

}  // namespace

bool WithinScanReach(std::string_view page)
{
    if (page.size() < kScanReach) {
        return true;
    }
    fallbacks.fetch_add(1, std::memory_order_relaxed);
    return false;
}

std::uint64_t ReferenceFallbackCount()
{
    return fallbacks.load(std::memory_order_relaxed);
}

}  // namespace quenlix
