// The main window: the film grid, the browsing controls, the popup menu, the no-network panel and the exit
// timer. It turns each browsing action into a job record and carries the jobs' window operations, made on
// their own threads, to the window thread.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <string>

#include "jobs/JobHost.h"
#include "jobs/JobSettings.h"
#include "jobs/WindowSurface.h"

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
    QMenu* pm1;
    QAction* N2;
    QAction* N1;
    QTimer* Timer1;
    QShortcut* scEsc;  // Esc: cancels the running list, search or copy job

    // The event handlers.
    void FormCreate();
    void cbb1Change();
    void Edit2Change();
    void btnSerachClick();
    void N2Click();
    void N1Click();
    void Button2Click();
    void Timer1Timer();
    void scEscActivated();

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
    void arrangeTabOrder();
    void placeOnScreen();
    // Runs fn on the window thread: at once when already there, else queued in call order.
    void onWindowThread(std::function<void()> fn);
    bool onWindowThreadNow() const;
    void showMessageBox(const QString& caption, const QString& text, MessageKind kind,
                        std::function<void()> closed);
    void coverBrowsingControls(bool covered);
    void fillOfflineNotice();  // Memo2's font and text, once
    void showStatus(const QString& text);
    void endProgram();

    JobSettings settings_;
    std::atomic<bool> closing_{false};
    bool ended_ = false;
    bool categoryTyped_ = false;  // the category box text was typed since the last pick
    std::function<void(const QString&)> browserOpener_;
    std::function<void()> quitAction_;
    struct CoveredFocus {
        QPointer<QWidget> widget;
        Qt::FocusPolicy policy;
    };
    QList<CoveredFocus> coveredFocus_;  // focus policies of the controls under the no-network panel
    JobHost host_;  // last: it stops its jobs before the members they write to go
};

}  // namespace quenlix
