// What the background jobs may do to the main window. The window implements it; tests record it.
// Jobs call these from their own threads; an implementation carries each call to its window thread.
// None may wait for the window thread: they are made under the lock that starting a list or search job also
// takes. What needs the window's answer (the category text, a message box closed) is asked through the ...Then
// forms, whose answer comes from the window thread; the job waits for it only while it still has a say.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "site/Listing.h"
#include "site/SearchPages.h"

namespace quenlix {

enum class MessageKind { Plain, Information };

// One film's addresses that went to the clipboard, or to aria2 (then gids holds aria2's answer for each).
struct FilmHandOff {
    std::string detailPage;
    std::vector<std::string> addresses;
    std::vector<std::string> gids;
    bool sent = false;
};

// Whether the category lists may be browsed: open once the version is approved (or when there is no network,
// where the panel covers them), checking while the version check runs, refused after it failed or disapproved.
enum class CategoryLock { Open, Checking, Refused };

class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    virtual void status(const std::string& text) = 0;  // the status line
    virtual void clearRows() = 0;
    // A listing's rows, appended to the grid in the site's order in one step. Each row keeps its own detail page
    // address (when it has one), so every row can be copied, also past the link table's end.
    virtual void addRows(std::vector<ListingRow> rows) = 0;
    virtual void setPageBound(int maximum) = 0;             // the page spinner's maximum
    virtual void setPageText(const std::string& text) = 0;  // raises the page change when it differs
    virtual void setBrowsingEnabled(bool on) = 0;           // category, search box and button, spinner, copy item
    virtual void setPageBoxEnabled(bool on) = 0;
    virtual void setOfflinePanel(bool on) = 0;
    // What the offline panel adds to its text: the address that could not be reached and why.
    virtual void setOfflineReason(const std::string& text) { (void)text; }
    virtual void setClipboardText(const std::string& text) = 0;
    virtual void openInBrowser(const std::string& address) = 0;
    virtual void startExitTimer() = 0;
    virtual void showCategory(int index) = 0;  // shows item index in the category box without starting a load
    // The category lists' lock changed; a window that does not show it may ignore it.
    virtual void setCategoryLock(CategoryLock lock) { (void)lock; }
    // A list or search job has put its listing (possibly empty) into the grid; what the window shows from now on.
    virtual void listingShown() {}
    // Films whose addresses were copied or sent, for the window's film library; a window without one ignores it.
    virtual void filmsHandedOff(const std::vector<FilmHandOff>& films) { (void)films; }
    // The pager of the search page being shown, read before its listingShown: how to reach the result's other
    // pages.
    virtual void searchPagesShown(const SearchPages& pages) { (void)pages; }

    // The category box's current text, and a message box shown until the user closes it: answer and closed are
    // called on the window thread, or never when the window is going away.
    virtual void categoryTextThen(std::function<void(std::string)> answer) = 0;
    virtual void messageBoxThen(const std::string& caption, const std::string& text, MessageKind kind,
                                std::function<void()> closed) = 0;
};

}  // namespace quenlix
