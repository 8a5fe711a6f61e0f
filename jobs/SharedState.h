// The process-wide state the jobs share: the link table and the two start-up flags.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace quenlix {

// Detail page address of each grid row, by the order rows were added since the grid was last cleared.
// Never cleared: a row without a link leaves the older address in its slot.
class RowLinkTable {
public:
    static constexpr std::size_t kSlots = 25;

    // Throws std::out_of_range for an index outside 0..24.
    std::string at(int index) const;
    void set(int index, const std::string& link);
    void reset();  // all slots empty again (program start, tests)

    // The detail page of the row added as number slot: its slot for the first 25 rows, after them the row's own
    // link, which the window keeps with the row. Throws std::out_of_range below 0.
    std::string linkFor(int slot, const std::string& ownLink) const;

private:
    mutable std::mutex mutex_;
    std::array<std::string, kSlots> slots_;
};

extern RowLinkTable RowLinks;
extern std::atomic<bool> NetworkOk;
extern std::atomic<bool> VersionOk;

}  // namespace quenlix
