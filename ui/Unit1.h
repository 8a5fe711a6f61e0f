// The main window: the film grid, the browsing controls, the popup menu, the no-network panel and the exit
// timer. It turns each browsing action into a job record and carries the jobs' window operations, made on
// their own threads, to the window thread.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/JobHost.h"
#include "jobs/JobSettings.h"
#include "jobs/WindowSurface.h"
#include "settings/SettingsStore.h"
#include "ui/FocusKeeper.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QTimer;

namespace quenlix {

class CategoryCompleter;
class FilmGrid;
class PageSpinner;

class TForm1 : public QWidget, public WindowSurface {
    Q_OBJECT
public:
    explicit TForm1(JobSettings settings = JobSettings::Configured(), QWidget* parent = nullptr);
    ~TForm1() override;

    // How an address is handed to the user's browser; a test puts a recorder here.
    void setBrowserOpener(std::function<void(const QString& address)> opener);
    // What ending the program means; the default quits the application's event loop.
    void setQuitAction(std::function<void()> quit);
    // The settings from now on: the window, its jobs and the settings dialog all read and change this store.
    void useSettings(std::shared_ptr<SettingsStore> store);
    // The same for settings with no file read behind them, saved to settingsFile.
    void useSettings(Settings settings, std::string settingsFile);
    // Why the settings file was not taken. It leads the status line, ahead of the start-up statuses, until the
    // user's first command.
    void showStartupNotice(const std::string& notice);

    // WindowSurface: callable from any thread.
    void status(const std::string& text) override;
    std::string categoryText() override;
    void categoryTextThen(std::function<void(std::string)> answer) override;
    void clearRows() override;
    void addRow(const std::string& title, const std::string& date, const std::string& intro) override;
    void addRowWithLink(const std::string& title, const std::string& date, const std::string& intro,
                        const std::string& link) override;
    void setPageBound(int maximum) override;
    void setPageText(const std::string& text) override;
    void setBrowsingEnabled(bool on) override;
    void setPageBoxEnabled(bool on) override;
    void setOfflinePanel(bool on) override;
    void setClipboardText(const std::string& text) override;
    void messageBox(const std::string& caption, const std::string& text, MessageKind kind) override;
    void messageBoxThen(const std::string& caption, const std::string& text, MessageKind kind,
                        std::function<void()> closed) override;
    void openInBrowser(const std::string& address) override;
    void startExitTimer() override;
    void showCategory(int index) override;
    void setCategoryLock(CategoryLock lock) override;
    void listingShown() override;

    // The controls, by the names the rest of the program knows them by.
    FilmGrid* NextGrid1;
    QLabel* Label2;
    QLineEdit* edtSerach;
    QPushButton* btnSerach;
    QComboBox* cbb1;
    QLabel* Label1;
    QLineEdit* Edit2;
    PageSpinner* UpDown1;
    QGroupBox* GroupBox1;
    QPlainTextEdit* Memo2;
    QPushButton* Button2;
    QPushButton* Button3;  // 重试: the probe once more, left of 退出
    QMenu* pm1;
    QAction* N2;
    QAction* N3;  // 发送到 aria2
    QAction* N4;  // 设置…
    QAction* N1;
    QAction* mniOpenPage;  // 在浏览器中打开: the selected film's page in the desktop's browser
    QTimer* Timer1;
    QShortcut* scEsc;  // Esc: cancels the running list, search or copy job
    QShortcut* scF5;   // F5: loads the listing on screen again, or retries what failed at start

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

    // The category box's selected index: the picked item, or -1 when the typed text names no item.
    int selectedCategoryIndex() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // Keys a desktop user expects (Enter searches, Ctrl+C copies), roomy drop-down rows, names for screen readers.
    void addDesktopConveniences();
    void nameControlsForAccessibility();
    // N2Click with several rows selected: their addresses, fetched together, in the grid's order.
    void copySelectedFilms(const QList<int>& rows);
    std::vector<std::string> detailPagesOf(const QList<int>& rows) const;
    void arrangeTabOrder();
    void placeOnScreen();
    // Runs fn on the window thread: at once when already there, else queued in call order.
    void onWindowThread(std::function<void()> fn);
    bool onWindowThreadNow() const;
    void showMessageBox(const QString& caption, const QString& text, MessageKind kind, std::function<void()> closed);
    void coverBrowsingControls(bool covered);
    void fillOfflineNotice();  // Memo2's font and text, once
    void showStatus(const QString& text);
    // A category pick or page turn while the category lists are locked: the status says why, and true.
    bool refusedWhileLocked();
    // The page box back at the page of the listing on screen, without loading it.
    void showShownPage();
    void reloadShownListing();
    // Loads the given page of the category the box shows.
    void listSelectedCategory(std::string page);
    void openPopupOnSelectedRow();
    void endProgram();

    std::shared_ptr<SettingsStore> settings_;
    QString startupNotice_;
    std::atomic<bool> closing_{false};
    bool ended_ = false;
    bool categoryTyped_ = false;  // the category box text was typed since the last pick
    bool quietPageText_ = false;  // the page box is being set back: no page change follows
    CategoryLock categoryLock_ = CategoryLock::Open;
    // The listing on screen, for F5 and for setting the page box back: the search's address, or the category
    // box and page box as they were when its rows came in. askedSearch_ is the newest search asked for.
    struct ShownListing {
        std::string searchUrl;  // empty: a category list
        int category = -1;
        QString categoryText;
        bool categoryTyped = false;
        QString page = QStringLiteral("1");
        bool any = false;
    } shown_;
    std::string askedSearch_;
    FocusKeeper browsingFocus_{this};
    FocusKeeper panelFocus_{this};
    CategoryCompleter* categoryCompleter_ = nullptr;
    std::function<void(const QString&)> browserOpener_;
    std::function<void()> quitAction_;
    struct CoveredFocus {
        QPointer<QWidget> widget;
        Qt::FocusPolicy policy;
    };
    QList<CoveredFocus> coveredFocus_;  // focus policies of the controls under the no-network panel
    JobHost host_;                      // last: it stops its jobs before the members they write to go
};

}  // namespace quenlix
