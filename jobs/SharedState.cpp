/*
 * Defines the shared link table and the two start-up flags, which start false; the table's mutex
 * guards every slot access across threads.
 */
#include "jobs/SharedState.h"

#include <stdexcept>

namespace quenlix {

RowLinkTable RowLinks;
std::atomic<bool> NetworkOk{false};
std::atomic<bool> VersionOk{false};

std::string RowLinkTable::at(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= kSlots) {
        throw std::out_of_range("row " + std::to_string(index) + " has no link slot");
    }
    std::lock_guard lock(mutex_);
    return slots_[static_cast<std::size_t>(index)];
}

void RowLinkTable::set(int index, const std::string& link)
{
    if (index < 0 || static_cast<std::size_t>(index) >= kSlots) {
        throw std::out_of_range("row " + std::to_string(index) + " has no link slot");
    }
    std::lock_guard lock(mutex_);
    slots_[static_cast<std::size_t>(index)] = link;
}

std::string RowLinkTable::linkFor(int slot, const std::string& ownLink) const
{
    // Slots 25 and up fall back to ownLink; a slot below 25 is read through at, so a negative slot
    // reaches at and throws.
    if (slot >= 0 && static_cast<std::size_t>(slot) >= kSlots) {
        return ownLink;
    }
    return at(slot);
}

void RowLinkTable::reset()
{
    std::lock_guard lock(mutex_);
    slots_.fill({});
}

}  // namespace quenlix
