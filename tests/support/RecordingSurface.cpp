/*
 * Each WindowSurface operation becomes one text line appended to calls_ under mutex_, and every
 * append wakes the condition variable so waitFor can block until a line with a given prefix
 * appears at or after a position. categoryTextThen copies the category text under the lock but
 * runs its callback after releasing it, so a callback that calls back into the surface does not
 * block on the non-recursive mutex. showCategory rewrites that text from CategoryPaths, so later
 * reads return the chosen category's item, as the window would.
 */
#include "tests/support/RecordingSurface.h"

#include <algorithm>

#include "site/Addresses.h"

namespace quenlix::test {

namespace {

std::string OnOff(bool on)
{
    return on ? "on" : "off";
}

}  // namespace

RecordingSurface::RecordingSurface(std::string categoryText) : categoryText_(std::move(categoryText)) {}

std::vector<std::string> RecordingSurface::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

// Filters a snapshot taken through calls(), so no lock is held while filtering; rfind with
// position 0 only tests for the prefix at the start, so "status" matches "status 已取消" but not
// "pageText status".
std::vector<std::string> RecordingSurface::callsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> matching;
    for (const std::string& call : calls()) {
        if (call.rfind(prefix, 0) == 0) {
            matching.push_back(call);
        }
    }
    return matching;
}

int RecordingSurface::categoryReads() const
{
    std::lock_guard lock(mutex_);
    return categoryReads_;
}

bool RecordingSurface::waitFor(const std::string& prefix, std::size_t from, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The predicate is checked again after every notify and after spurious wakeups; on timeout
    // wait_for returns its last value. The from <= size check keeps begin() + from in range, so a
    // from past the end gives false until enough calls arrive.
    return recorded_.wait_for(lock, timeout, [&] {
        return from <= calls_.size() &&
               std::any_of(calls_.begin() + static_cast<std::ptrdiff_t>(from), calls_.end(),
                           [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    });
}

void RecordingSurface::record(std::string call)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    // notify_all because several threads may wait on different prefixes; each re-checks its own
    // predicate.
    recorded_.notify_all();
}

void RecordingSurface::status(const std::string& text)
{
    record("status " + text);
}

void RecordingSurface::categoryTextThen(std::function<void(std::string)> answer)
{
    std::string text;
    {
        std::lock_guard lock(mutex_);
        ++categoryReads_;
        text = categoryText_;
    }
    // Called outside the lock so the callback may record or read without waiting on mutex_.
    answer(std::move(text));
}

void RecordingSurface::clearRows()
{
    record("clearRows");
}

void RecordingSurface::addRows(std::vector<ListingRow> rows)
{
    for (const ListingRow& row : rows) {
        // One line per row, so an empty rows vector records nothing.
        record("addRow " + row.title + "|" + row.date + "|" + row.intro);
    }
}

void RecordingSurface::setPageBound(int maximum)
{
    record("pageBound " + std::to_string(maximum));
}

void RecordingSurface::setPageText(const std::string& text)
{
    record("pageText " + text);
}

void RecordingSurface::setBrowsingEnabled(bool on)
{
    record("browsing " + OnOff(on));
}

void RecordingSurface::setPageBoxEnabled(bool on)
{
    record("pageBox " + OnOff(on));
}

void RecordingSurface::setOfflinePanel(bool on)
{
    record("offlinePanel " + OnOff(on));
}

void RecordingSurface::setClipboardText(const std::string& text)
{
    record("clipboard " + text);
}

void RecordingSurface::messageBoxThen(const std::string& caption, const std::string& text, MessageKind,
                                      std::function<void()> closed)
{
    record("messageBox " + caption + "|" + text);
    // The message kind is not recorded, and closed runs at once on the calling thread, so the job
    // continues as if the user dismissed the box.
    closed();
}

void RecordingSurface::openInBrowser(const std::string& address)
{
    record("browser " + address);
}

void RecordingSurface::startExitTimer()
{
    record("exitTimer");
}

void RecordingSurface::showCategory(int index)
{
    {
        std::lock_guard lock(mutex_);
        // If no entry has this index the text stays as it was; if several match, the last one
        // wins.
        for (const auto& category : CategoryPaths) {
            if (category.index == index) {
                categoryText_ = std::string(category.item);
            }
        }
    }
    // Recorded after the locked block because record takes mutex_ itself.
    record("showCategory " + std::to_string(index));
}

}  // namespace quenlix::test
