/*
 * Lets background jobs touch the window only while they still have a say. SurfaceGate holds the
 * shared state under one mutex: a listing generation, a closed flag, a closing stop source and a
 * count of jobs waiting on the window. Each GuardedSurface checks that state under the same mutex
 * before forwarding a call to the WindowSurface. So a call either runs fully before close(), a
 * newer listing or a stop takes effect, or it does not run at all. waitForWindow lets a job block
 * on an answer from the window, and close() waits until every such wait has ended.
 */
#include "jobs/GuardedSurface.h"

#include <functional>
#include <memory>
#include <utility>

#include "jobs/SharedState.h"

namespace quenlix {

SurfaceGate::Generation SurfaceGate::beginListing()
{
    std::lock_guard lock(mutex_);
    // Each new listing raises the number, so a surface built with generation 3 goes silent once
    // this returns 4.
    return ++listing_;
}

void SurfaceGate::cancel(std::stop_source& job)
{
    std::lock_guard lock(mutex_);
    // Because the stop is requested under the mutex, a forwarded call already running finishes
    // first, and every later call sees the stop.
    job.request_stop();
}

void SurfaceGate::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    closing_.request_stop();  // outside the lock: it wakes the waiting jobs, which take the lock to leave
    std::unique_lock lock(mutex_);
    // close() returns only after every window wait has left; from then on no surface has a say,
    // since closed_ stays set.
    windowWaitsOver_.wait(lock, [this] { return windowWaits_ == 0; });
}

GuardedSurface::GuardedSurface(WindowSurface& window, SurfaceGate& gate, std::stop_token stop)
    : window_(window),
      gate_(gate),
      stop_(std::move(stop))
{
}

GuardedSurface::GuardedSurface(WindowSurface& window, SurfaceGate& gate, SurfaceGate::Generation listing,
                               std::stop_token stop)
    : window_(window),
      gate_(gate),
      listing_(listing),
      stop_(std::move(stop))
{
}

bool GuardedSurface::hasSayLocked() const
{
    // The caller must hold gate_.mutex_. A surface built without a listing generation ignores
    // newer listings and loses its say only through close or a stop.
    return !gate_.closed_ && (!listing_ || *listing_ == gate_.listing_) && !stop_.stop_requested();
}

bool GuardedSurface::beginWindowWait()
{
    std::lock_guard lock(gate_.mutex_);
    if (!hasSayLocked()) {
        return false;
    }
    // The count rises only while the surface has a say, so once close() has set closed_, no new
    // wait can join the count it is waiting on.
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
        // The window call runs with the gate's mutex held, which keeps close() and beginListing()
        // from overtaking it.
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

void GuardedSurface::filmsHandedOff(const std::vector<FilmHandOff>& films)
{
    forward([&](WindowSurface& w) { w.filmsHandedOff(films); });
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

void GuardedSurface::setOfflineReason(const std::string& text)
{
    forward([&](WindowSurface& w) { w.setOfflineReason(text); });
}

void GuardedSurface::searchPagesShown(const SearchPages& pages)
{
    forward([&](WindowSurface& w) { w.searchPagesShown(pages); });
}

void GuardedSurface::addListingRows(std::vector<ListingRow> rows)
{
    forward([&](WindowSurface& w) {
        // A listing longer than the table keeps the links of its first 25 rows; later rows have no slot.
        for (std::size_t index = 0; index < rows.size() && index < RowLinkTable::kSlots; ++index) {
            if (rows[index].link) {
                RowLinks.set(static_cast<int>(index), *rows[index].link);
            }
        }
        w.addRows(std::move(rows));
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

namespace {

// The window's answer to one job's question. The window may give it after the job stopped waiting: it is
// shared, so a late answer lands here and is dropped.
template <class T>
class WindowAnswer {
public:
    void give(T value)
    {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
        settled_.notify_all();
    }

    void abandon()
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        settled_.notify_all();
    }

    // The answer, or none once job or closing is stopped first.
    std::optional<T> wait(const std::stop_token& job, const std::stop_token& closing)
    {
        // The callbacks are registered before mutex_ is locked because a token already stopped
        // runs abandon() at once on this thread, and abandon() takes mutex_ itself.
        const std::stop_callback jobStopped(job, [this] { abandon(); });
        const std::stop_callback gateClosed(closing, [this] { abandon(); });
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [this] { return value_.has_value() || abandoned_; });
        // If both the answer and a stop have arrived, the stop wins.
        return abandoned_ ? std::nullopt : value_;
    }

private:
    std::mutex mutex_;
    std::condition_variable settled_;
    std::optional<T> value_;
    bool abandoned_ = false;
};

}  // namespace

template <class Answer, class Ask>
std::optional<Answer> GuardedSurface::waitForWindow(Ask&& ask)
{
    if (!beginWindowWait()) {
        return std::nullopt;
    }
    struct End {
        GuardedSurface& surface;
        // Runs endWindowWait on every way out of the call, including an exception thrown from ask.
        ~End() { surface.endWindowWait(); }
    } end{*this};
    // The answer is owned jointly by this call and the give callback, which the window may keep
    // after this call returns.
    const auto answer = std::make_shared<WindowAnswer<Answer>>();
    ask(window_, [answer](Answer value) { answer->give(std::move(value)); });
    return answer->wait(stop_, gate_.closing_.get_token());
}

std::string GuardedSurface::waitForCategoryText()
{
    // A stop or a close before the window answers gives an empty text.
    return waitForWindow<std::string>(
               [](WindowSurface& w, std::function<void(std::string)> give) { w.categoryTextThen(std::move(give)); })
        .value_or(std::string());
}

void GuardedSurface::messageBoxAndWait(const std::string& caption, const std::string& text, MessageKind kind)
{
    waitForWindow<bool>([&](WindowSurface& w, std::function<void(bool)> give) {
        // The box's callback carries no value, so true only marks the box as dismissed; the result
        // is dropped, and the call simply blocks until then or until a stop.
        w.messageBoxThen(caption, text, kind, [give = std::move(give)] { give(true); });
    });
}

}  // namespace quenlix
