// A WindowSurface for job tests: records every operation in order, from any thread, answers categoryTextThen
// the way the window would (showCategory changes the answer) and closes each message box at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/WindowSurface.h"

namespace quenlix::test {

class RecordingSurface : public WindowSurface {
public:
    explicit RecordingSurface(std::string categoryText = "最新电影");

    // Each operation as one line: "status TEXT", "clearRows", "addRow TITLE|DATE|INTRO" (one a row), "pageBound N",
    // "pageText TEXT", "browsing on|off", "pageBox on|off", "offlinePanel on|off", "clipboard TEXT",
    // "messageBox CAPTION|TEXT", "browser ADDRESS", "exitTimer", "showCategory N".
    std::vector<std::string> calls() const;
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    int categoryReads() const;

    // Blocks until a call recorded at position from or later starts with prefix; false after timeout.
    bool waitFor(const std::string& prefix, std::size_t from = 0,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    void status(const std::string& text) override;
    void categoryTextThen(std::function<void(std::string)> answer) override;
    void clearRows() override;
    void addRows(std::vector<ListingRow> rows) override;
    void setPageBound(int maximum) override;
    void setPageText(const std::string& text) override;
    void setBrowsingEnabled(bool on) override;
    void setPageBoxEnabled(bool on) override;
    void setOfflinePanel(bool on) override;
    void setClipboardText(const std::string& text) override;
    void messageBoxThen(const std::string& caption, const std::string& text, MessageKind kind,
                        std::function<void()> closed) override;
    void openInBrowser(const std::string& address) override;
    void startExitTimer() override;
    void showCategory(int index) override;

private:
    void record(std::string call);

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<std::string> calls_;
    std::string categoryText_;
    int categoryReads_ = 0;
};

}  // namespace quenlix::test
