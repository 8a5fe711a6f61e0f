// The main window: the film grid, the browsing controls, the popup menu, the no-network notice and the exit
// timer. The form (Unit1.ui) declares the controls; this turns each browsing action into a job record, and the
// bridge (WindowBridge) carries the jobs' window operations, made on their own threads, to the window thread.
#pragma once

#include <QList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/JobHost.h"
#include "jobs/JobSettings.h"
#include "jobs/WindowSurface.h"
#include "library/FilmLibrary.h"
#include "settings/SettingsStore.h"
#include "ui/FocusKeeper.h"
#include "ui/SearchPaging.h"
#include "ui/ShownRows.h"
#include "ui/WindowAnchors.h"
#include "ui/WindowBridge.h"
#include "ui_Unit1.h"

class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QTimer;

namespace quenlix {

class CategoryCompleter;
class DownloadsWindow;
class LibraryWindow;
struct FilmDetailsServices;

class TForm1 : public QWidget, public Ui::Form1 {
    Q_OBJECT
public:
    explicit TForm1(JobSettings settings = JobSettings::Configured(), QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // How an address is handed to the user's browser; a test puts a recorder here. A launcher says whether a
    // browser took the address.
    void setBrowserOpener(std::function<void(const QString& address)> opener);
    void setBrowserLauncher(std::function<bool(const QString& address)> launcher);
    // What ending the program means; the default quits the application's event loop.
    void setQuitAction(std::function<void()> quit);
    // The settings from now on: the window, its jobs and the settings dialog all read and change this store.
    void useSettings(std::shared_ptr<SettingsStore> store);
    // The same for settings with no file read behind them, saved to settingsFile.
    void useSettings(Settings settings, std::string settingsFile);
    // Why the settings file was not taken. It leads the status line, ahead of the start-up statuses, until the
    // user's first command.
    void showStartupNotice(const std::string& notice);

    // Opens the film library at path off the window thread; without a path the window keeps none.
    void useLibrary(std::optional<std::string> path);
    // Null until the library is open, or when there is none.
    const std::shared_ptr<library::FilmLibrary>& filmLibrary() const { return library_; }
    LibraryWindow* libraryWindow() const { return libraryWindow_; }

    // The window as the jobs see it: callable from any thread.
    WindowSurface& surface() { return bridge_; }

    // The controls the form does not declare, by the names the rest of the program knows them by.
    QPlainTextEdit* Memo2;  // the notice's text
    QPushButton* Button2;   // 退出
    QPushButton* Button3;   // 重试: the probe once more, left of 退出
    QTimer* Timer1;
    QShortcut* scEsc;      // Esc: cancels the running list, search or copy job
    QShortcut* scF5;       // F5: loads the listing on screen again, or retries what failed at start
    QShortcut* scLibrary;  // Ctrl+L: the film library's window

    // The event handlers.
    void FormCreate();
    void cbb1Change();
    void Edit2Change();
    void btnSerachClick();
    void N2Click();
    void N3Click();
    void N4Click();
    void N1Click();
    void Button2Click();
    void Timer1Timer();
    void scEscActivated();
    void scF5Activated();
    void Button3Click();
    void mniOpenPageClick();
    void mniDetailsClick();
    void mniLibraryClick();
    void mniClearLibraryClick();

    // The category box's selected index: the picked item, or -1 when the typed text names no item.
    int selectedCategoryIndex() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class WindowBridge;

    void setUpCategoryBox();
    void fitPageCaption();
    void createTimerAndShortcuts();
    void connectControls();
    // Keys a desktop user expects (Enter searches, Ctrl+C copies), roomy drop-down rows.
    void addDesktopConveniences();
    void placeOnScreen();
    // Enter, a double-click and the popup's first item open a film's details (Unit1Details.cpp).
    void connectFilmDetails();
    void openFilmDetails(int row);
    // Where dialogs keep their sizes: beside the settings file; empty keeps them for this run only.
    std::string dialogStateFile() const;
    // The film library's side of the window (LibraryActions.cpp).
    void connectLibraryActions();
    void keepListingRows(std::vector<ListingRow> rows);
    void recordShownListing();
    void recordHandOffs(std::vector<FilmHandOff> films);
    // 下载任务… and Ctrl+J; the one downloads window, made hidden the first time, follows what was sent from
    // here also while it is closed, and its failures then reach the status line.
    void addDownloadsAction();
    DownloadsWindow* downloadsWindow();
    void followSentDownloads(const std::vector<FilmHandOff>& films);
    void refreshMarks(const std::vector<std::string>& links);
    void noteLibraryProblem();
    FilmDetailsServices filmDetailsServices(const std::string& detailPage, const QString& title);
    // Sends the films to aria2, asking first when any of them was sent before.
    void sendFilms(std::vector<std::string> detailPages, const QStringList& titles);
    // answer(true) when none of the films was sent before or the user says to send again (a question parented
    // to asker); answer(false) when the user says no. A library that cannot be read does not stand in the way.
    void confirmResend(QWidget* asker, std::vector<std::string> detailPages, const QStringList& titles,
                       std::function<void(bool go)> answer);
    void askResend(QWidget* asker, const QStringList& titles,
                   const std::vector<std::optional<library::UnixMillis>>& sentAt, std::function<void(bool go)> answer);
    void showLibraryMenu(const QStringList& links, const QPoint& at);
    QStringList titlesOfRows(const QList<int>& rows) const;
    void openFilmPage(const QString& address);
    // The grid takes the room a larger window gives; the controls below it stay at its bottom right.
    void anchorControls();
    // N2Click with several rows selected: their addresses, fetched together, in the grid's order.
    std::vector<std::string> detailPagesOf(const QList<int>& rows) const;
    void showStatus(const QString& text);
    // A category pick or page turn while the category lists are locked: the status says why, and true.
    bool refusedWhileLocked();
    // The page box back at the page of the listing on screen, without loading it.
    void showShownPage();
    void reloadShownListing();
    // The page box's number, typed and confirmed with Enter: that page, when the listing has it.
    void typedPageEntered();
    // A page turn while a search is shown: that page of the same search.
    void turnSearchPage();
    void startSearch(const Data& record);
    void showPageCount();
    // Copy, send and open act on the selected films: with none selected the popup shows them disabled.
    void guardPopupItems();
    // A load that ended without a listing: the one on screen before it back in the grid and the boxes.
    void giveBackShownListing();
    // Hands address to the browser; the status says so when no browser took it.
    bool openAddress(const QString& address);
    // Loads the given page of the category the box shows.
    void listSelectedCategory(std::string page);
    void endProgram();

    // The window's side of the jobs' operations (WindowBridge), on the window thread.
    void enableBrowsing(bool on);
    void showOfflineNotice(bool on);
    void showCategoryItem(int index);
    void applyCategoryLock(CategoryLock lock);
    // The category box and the arrows, enabled only while browsing is (browsingOn) and the categories are open;
    // the arrows also page a search on screen, which no lock holds back.
    void applyLockToControls(bool browsingOn);
    void rememberShownListing();

    std::shared_ptr<SettingsStore> settings_;
    QString startupNotice_;
    bool ended_ = false;
    bool categoryTyped_ = false;  // the category box text was typed since the last pick
    bool quietPageText_ = false;  // the page box is being set back: no page change follows
    CategoryLock categoryLock_ = CategoryLock::Open;
    // The listing on screen, for F5 and for setting the page box back: the category box and page box as they
    // were when its rows came in. A search shown is searchPaging_'s.
    struct ShownListing {
        int category = -1;
        QString categoryText;
        bool categoryTyped = false;
        QString page = QStringLiteral("1");
        bool any = false;
    } shown_;
    SearchPaging searchPaging_;
    WindowAnchors anchors_{QSize(658, 300)};
    QString windowStateFile_;
    ShownRows shownRows_;
    FocusKeeper browsingFocus_{this};
    CategoryCompleter* categoryCompleter_ = nullptr;
    std::function<bool(const QString&)> browserOpener_;
    std::function<void()> quitAction_;
    std::shared_ptr<library::FilmLibrary> library_;
    LibraryWindow* libraryWindow_ = nullptr;
    std::vector<ListingRow> listingRows_;   // the listing on screen, until it is recorded
    library::UnixMillis listingStart_ = 0;  // films first seen from then on are new
    std::uint64_t listingCount_ = 0;        // marks of an older listing are not shown
    WindowBridge bridge_{*this};
    JobHost host_;  // last: it stops its jobs before the members they write to go
};

}  // namespace quenlix
