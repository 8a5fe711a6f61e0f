// The window as one job sees it: calls reach the window only while the job still has a say.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "site/Listing.h"
#include "jobs/WindowSurface.h"

namespace quenlix {

// Shared by all jobs of one host. Closed when the program ends; its listing generation moves on each time a
// list or search job starts, which makes every older listing job stale. A job whose stop was requested has
// no say either.
class SurfaceGate {
public:
    using Generation = std::uint64_t;

    Generation beginListing();
    // Requests the stop under the gate's lock: once it returns, no call of that job reaches the window.
    void cancel(std::stop_source& job);
    // No job reaches the window from now on; releases every job waiting for the window's answer and returns
    // once none waits any more.
    void close();

private:
    friend class GuardedSurface;
    std::mutex mutex_;
    std::condition_variable windowWaitsOver_;
    std::stop_source closing_;
    Generation listing_ = 0;
    int windowWaits_ = 0;  // waits for the window's answer under way
    bool closed_ = false;
};

class GuardedSurface {
public:
    // A job no other job supersedes (copy links, version check, the probe); it loses its say once stop is requested.
    GuardedSurface(WindowSurface& window, SurfaceGate& gate, std::stop_token stop = {});
    // A list or search job of the given listing generation.
    GuardedSurface(WindowSurface& window, SurfaceGate& gate, SurfaceGate::Generation listing,
                   std::stop_token stop = {});

    // Each is dropped once the job has no say any more. The check and the call happen under the gate's lock,
    // so a stale job's call can never follow the first call of the job that superseded it.
    void status(const std::string& text);
    void clearRows();
    void setPageBound(int maximum);
    void setPageText(const std::string& text);
    void setBrowsingEnabled(bool on);
    void setPageBoxEnabled(bool on);
    void setOfflinePanel(bool on);
    void setOfflineReason(const std::string& text);
    void setClipboardText(const std::string& text);
    void openInBrowser(const std::string& address);
    void startExitTimer();
    void showCategory(int index);
    void setCategoryLock(CategoryLock lock);
    void listingShown();
    void filmsHandedOff(const std::vector<FilmHandOff>& films);
    void searchPagesShown(const SearchPages& pages);

    // Each row's link into its RowLinks slot (when it has one and the slot exists), then the rows into the grid
    // in one call: one step, so the grid and the link table never disagree about which listing they show.
    void addListingRows(std::vector<ListingRow> rows);
    // RowLinks.linkFor(index, ownLink), or none once the job has no say. Throws std::out_of_range below 0.
    std::optional<std::string> rowLink(int index, const std::string& ownLink = {});

    // These wait for the window thread's answer, so the gate's lock is not held while they wait. The wait ends
    // at once when the job is stopped or the gate closes; closing the gate waits for them to leave.
    // waitForCategoryText gives the empty text once the job has no say.
    std::string waitForCategoryText();
    void messageBoxAndWait(const std::string& caption, const std::string& text, MessageKind kind);

private:
    bool hasSayLocked() const;
    bool beginWindowWait();
    void endWindowWait();
    template <class Call>
    void forward(Call&& call);
    template <class Answer, class Ask>
    std::optional<Answer> waitForWindow(Ask&& ask);

    WindowSurface& window_;
    SurfaceGate& gate_;
    std::optional<SurfaceGate::Generation> listing_;
    std::stop_token stop_;
};

}  // namespace quenlix
