// The jobs' way into the window: each operation a job makes on its own thread is carried to the window thread
// in call order and done there; once the window is closing, nothing more reaches it.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "jobs/WindowSurface.h"

namespace quenlix {

class TForm1;

class WindowBridge : public QObject, public WindowSurface {
    Q_OBJECT
public:
    explicit WindowBridge(TForm1& window);

    // From now on every operation is dropped, also those already on their way.
    void close() { closing_ = true; }

    // Runs fn on the window thread: at once when already there, else queued in call order.
    void onWindowThread(std::function<void()> fn);

    void status(const std::string& text) override;
    void clearRows() override;
    void addRows(std::vector<ListingRow> rows) override;
    void setPageBound(int maximum) override;
    void setPageText(const std::string& text) override;
    void setBrowsingEnabled(bool on) override;
    void setPageBoxEnabled(bool on) override;
    void setOfflinePanel(bool on) override;
    void setOfflineReason(const std::string& text) override;
    void setClipboardText(const std::string& text) override;
    void openInBrowser(const std::string& address) override;
    void startExitTimer() override;
    void showCategory(int index) override;
    void setCategoryLock(CategoryLock lock) override;
    void listingShown() override;
    void filmsHandedOff(const std::vector<FilmHandOff>& films) override;
    void searchPagesShown(const SearchPages& pages) override;
    void categoryTextThen(std::function<void(std::string)> answer) override;
    void messageBoxThen(const std::string& caption, const std::string& text, MessageKind kind,
                        std::function<void()> closed) override;

private:
    TForm1& window_;
    std::atomic<bool> closing_{false};
};

}  // namespace quenlix
