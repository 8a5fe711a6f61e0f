#include "jobs/GuardedSurface.h"

#include "jobs/SharedState.h"

namespace quenlix {

SurfaceGate::Generation SurfaceGate::beginListing()
{
    std::lock_guard lock(mutex_);
    return ++listing_;
}

void SurfaceGate::cancel(std::stop_source& job)
{
    std::lock_guard lock(mutex_);
    job.request_stop();
}

void SurfaceGate::close()
{
    std::unique_lock lock(mutex_);
    closed_ = true;
    windowWaitsOver_.wait(lock, [this] { return windowWaits_ == 0; });
}

GuardedSurface::GuardedSurface(WindowSurface& window, SurfaceGate& gate, std::stop_token stop)
    : window_(window), gate_(gate), stop_(std::move(stop))
{
}

GuardedSurface::GuardedSurface(WindowSurface& window, SurfaceGate& gate, SurfaceGate::Generation listing,
                               std::stop_token stop)
    : window_(window), gate_(gate), listing_(listing), stop_(std::move(stop))
{
}

bool GuardedSurface::hasSayLocked() const
{
    return !gate_.closed_ && (!listing_ || *listing_ == gate_.listing_) && !stop_.stop_requested();
}

bool GuardedSurface::beginWindowWait()
{
    std::lock_guard lock(gate_.mutex_);
    if (!hasSayLocked()) {
        return false;
    }
    ++gate_.windowWaits_;
    return true;
}

void GuardedSurface::endWindowWait()
{
    std::lock_guard lock(gate_.mutex_);
    --gate_.windowWaits_;
    gate_.windowWaitsOver_.notify_all();
}

template <class Call>
void GuardedSurface::forward(Call&& call)
{
    std::lock_guard lock(gate_.mutex_);
    if (hasSayLocked()) {
        call(window_);
    }
}

void GuardedSurface::status(const std::string& text)
{
    forward([&](WindowSurface& w) { w.status(text); });
}

void GuardedSurface::clearRows()
{
    forward([&](WindowSurface& w) { w.clearRows(); });
}

void GuardedSurface::addRow(const std::string& title, const std::string& date, const std::string& intro)
{
    forward([&](WindowSurface& w) { w.addRow(title, date, intro); });
}

void GuardedSurface::setPageBound(int maximum)
{
    forward([&](WindowSurface& w) { w.setPageBound(maximum); });
}

void GuardedSurface::setPageText(const std::string& text)
{
    forward([&](WindowSurface& w) { w.setPageText(text); });
}

void GuardedSurface::setBrowsingEnabled(bool on)
{
    forward([&](WindowSurface& w) { w.setBrowsingEnabled(on); });
}

void GuardedSurface::setPageBoxEnabled(bool on)
{
    forward([&](WindowSurface& w) { w.setPageBoxEnabled(on); });
}

void GuardedSurface::setOfflinePanel(bool on)
{
    forward([&](WindowSurface& w) { w.setOfflinePanel(on); });
}

void GuardedSurface::setClipboardText(const std::string& text)
{
    forward([&](WindowSurface& w) { w.setClipboardText(text); });
}

void GuardedSurface::openInBrowser(const std::string& address)
{
    forward([&](WindowSurface& w) { w.openInBrowser(address); });
}

void GuardedSurface::startExitTimer()
{
    forward([&](WindowSurface& w) { w.startExitTimer(); });
}

void GuardedSurface::showCategory(int index)
{
    forward([&](WindowSurface& w) { w.showCategory(index); });
}

void GuardedSurface::setCategoryLock(CategoryLock lock)
{
    forward([&](WindowSurface& w) { w.setCategoryLock(lock); });
}

void GuardedSurface::listingShown()
{
    forward([&](WindowSurface& w) { w.listingShown(); });
}

void GuardedSurface::addListingRow(std::size_t index, const ListingRow& row)
{
    forward([&](WindowSurface& w) {
        // A listing longer than the table keeps the links of its first 25 rows; later rows have no slot.
        if (row.link && index < RowLinkTable::kSlots) {
            RowLinks.set(static_cast<int>(index), *row.link);
        }
        w.addRowWithLink(row.title, row.date, row.intro, row.link.value_or(std::string()));
    });
}

std::optional<std::string> GuardedSurface::rowLink(int index, const std::string& ownLink)
{
    std::lock_guard lock(gate_.mutex_);
    if (!hasSayLocked()) {
        return std::nullopt;
    }
    return RowLinks.linkFor(index, ownLink);
}

template <class Call>
void GuardedSurface::waitForWindow(Call&& call)
{
    if (!beginWindowWait()) {
        return;
    }
    struct End {
        GuardedSurface& surface;
        ~End() { surface.endWindowWait(); }
    } end{*this};
    call(window_);
}

std::string GuardedSurface::categoryText()
{
    std::string text;
    waitForWindow([&](WindowSurface& w) { text = w.categoryText(); });
    return text;
}

void GuardedSurface::messageBox(const std::string& caption, const std::string& text, MessageKind kind)
{
    waitForWindow([&](WindowSurface& w) { w.messageBox(caption, text, kind); });
}

}  // namespace quenlix
