/*
 * Carries each window operation a job asks for onto the bridge's own thread: each one wraps its
 * work in onWindowThread, which runs it at once when called there and otherwise queues it for that
 * thread's event loop. Strings are converted to QString on the calling thread and captured by
 * value, so the window thread only applies them. Once closing_ is set, new work is dropped and
 * queued work that has not run yet is skipped. As the window's friend, the bridge reaches its
 * private members directly.
 */
#include "ui/WindowBridge.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <utility>

#include "ui/FilmGrid.h"
#include "ui/PageSpinner.h"
#include "ui/PlainText.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"

namespace quenlix {

WindowBridge::WindowBridge(TForm1& window) : window_(window) {}

void WindowBridge::onWindowThread(std::function<void()> fn)
{
    if (closing_) {
        return;
    }
    // On that thread fn runs before this returns, so a caller on the window thread sees the effect
    // at once; a caller on any other thread sees it only after the event loop runs it.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            // closing_ can be set between queuing and running, and this check keeps such work from
            // reaching the window.
            if (!closing_) {
                fn();
            }
        },
        Qt::QueuedConnection);
}

void WindowBridge::status(const std::string& text)
{
    onWindowThread([this, text = Q(text)] { window_.showStatus(text); });
}

void WindowBridge::clearRows()
{
    onWindowThread([this] {
        window_.shownRows_.cleared(*window_.NextGrid1);
        window_.listingRows_.clear();
    });
}

void WindowBridge::addRows(std::vector<ListingRow> rows)
{
    // Converted here, on the job's thread: the window thread only takes the rows in.
    std::vector<FilmRow> films;
    films.reserve(rows.size());
    for (ListingRow& row : rows) {
        // A row without a link gets an empty link text.
        films.push_back({Q(row.title), Q(row.date), Q(row.intro), row.link ? Q(*row.link) : QString()});
    }
    // mutable lets the captured vectors be moved on into the grid and the kept rows rather than
    // copied.
    onWindowThread([this, films = std::move(films), rows = std::move(rows)]() mutable {
        window_.shownRows_.arrived(*window_.NextGrid1, std::move(films));
        window_.keepListingRows(std::move(rows));
    });
}

void WindowBridge::setPageBound(int maximum)
{
    onWindowThread([this, maximum] { window_.UpDown1->setMaximum(maximum); });
}

void WindowBridge::setPageText(const std::string& text)
{
    onWindowThread([this, page = Q(text)] {
        if (window_.Edit2->text() != page) {  // only a real change raises Edit2Change
            window_.Edit2->setText(page);
        }
    });
}

void WindowBridge::setBrowsingEnabled(bool on)
{
    onWindowThread([this, on] { window_.enableBrowsing(on); });
}

void WindowBridge::setPageBoxEnabled(bool on)
{
    onWindowThread([this, on] { window_.Edit2->setEnabled(on); });
}

void WindowBridge::setOfflinePanel(bool on)
{
    onWindowThread([this, on] { window_.showOfflineNotice(on); });
}

void WindowBridge::setOfflineReason(const std::string& text)
{
    onWindowThread([this, text = Q(text)] {
        // A settings problem is hidden with the status line under the notice, so the notice names it too.
        const QString& settings = window_.startupNotice_;
        window_.GroupBox1->setDetails(settings.isEmpty() ? text : text + Q("\n　 ") + settings);
    });
}

void WindowBridge::setClipboardText(const std::string& text)
{
    onWindowThread([text = Q(text)] { QGuiApplication::clipboard()->setText(text); });
}

void WindowBridge::openInBrowser(const std::string& address)
{
    onWindowThread([this, address = Q(address)] { window_.openAddress(address); });
}

void WindowBridge::startExitTimer()
{
    onWindowThread([this] { window_.Timer1->start(); });
}

void WindowBridge::showCategory(int index)
{
    onWindowThread([this, index] { window_.showCategoryItem(index); });
}

void WindowBridge::setCategoryLock(CategoryLock lock)
{
    onWindowThread([this, lock] { window_.applyCategoryLock(lock); });
}

void WindowBridge::listingShown()
{
    onWindowThread([this] {
        window_.rememberShownListing();
        window_.recordShownListing();
    });
}

void WindowBridge::filmsHandedOff(const std::vector<FilmHandOff>& films)
{
    // films is copied because the caller's vector may be gone by the time queued work runs;
    // followSentDownloads reads the copy before recordHandOffs takes it by move.
    onWindowThread([this, copy = films]() mutable {
        window_.followSentDownloads(copy);
        window_.recordHandOffs(std::move(copy));
    });
}

void WindowBridge::searchPagesShown(const SearchPages& pages)
{
    onWindowThread([this, pages] { window_.searchPaging_.arrived(pages); });
}

void WindowBridge::categoryTextThen(std::function<void(std::string)> answer)
{
    // answer is called on the window thread, after this call has returned when the caller is on a
    // job's thread, and it gets the box's text in UTF-8.
    onWindowThread([this, answer = std::move(answer)] { answer(Utf8(window_.cbb1->currentText())); });
}

void WindowBridge::messageBoxThen(const std::string& caption, const std::string& text, MessageKind kind,
                                  std::function<void()> closed)
{
    onWindowThread([this, caption = Q(caption), text = Q(text), kind, closed = std::move(closed)] {
        auto* box = new QMessageBox(&window_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(caption);
        ShowPlainText(box, text);
        box->setIcon(kind == MessageKind::Information ? QMessageBox::Information : QMessageBox::NoIcon);
        box->setStandardButtons(QMessageBox::Ok);
        // It is shown without a blocking exec, so the queued work returns at once while the box
        // still holds back input to every window of the program.
        box->setWindowModality(Qt::ApplicationModal);
        // closed runs on the window thread whenever the box finishes, whichever way it is closed.
        connect(box, &QMessageBox::finished, this, [closed] { closed(); });
        box->show();
    });
}

}  // namespace quenlix
