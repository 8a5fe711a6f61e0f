// The film library's side of the window: opening it at start, recording each listing, copy and send, the marks
// in the grid, the question before a resend, the library's own window and clearing it. Every read and write of
// the library happens off the window thread (RunInBackground, or the library's own writer).
#include <QEvent>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QShortcut>
#include <QTableWidget>

#include <filesystem>
#include <utility>

#include "jobs/StatusTexts.h"
#include "ui/BackgroundWork.h"
#include "ui/FilmGrid.h"
#include "ui/FilmMarks.h"
#include "ui/FilmPageAddress.h"
#include "ui/LibraryWindow.h"
#include "ui/PlainText.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"

namespace quenlix {

namespace {

// Titles longer than this many characters are cut in the resend question: a 75-character title
// shows its first 60 characters followed by "…".
constexpr qsizetype kTitleInQuestion = 60;
// Key in the ini state file under which the library window's size is kept. SizeKeeper reads it
// when it is built and writes it when the window hides.
const QString kLibrarySizeKey = QStringLiteral("LibraryWindow/size");

// Keeps a window's size in an ini file as the user resizes it.
class SizeKeeper : public QObject {
public:
    // Parented to the window, so it is deleted along with it. The constructor restores the saved
    // size, then starts watching the window's events.
    SizeKeeper(QWidget* window, QString stateFile) : QObject(window), stateFile_(std::move(stateFile))
    {
        // A missing or unreadable value gives an invalid QSize, so the window keeps the size it
        // already has.
        const QSize size = QSettings(stateFile_, QSettings::IniFormat).value(kLibrarySizeKey).toSize();
        if (size.isValid()) {
            window->resize(size);
        }
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Written when the window is hidden (closed, or the program ends) rather than at every step of a drag.
        if (event->type() == QEvent::Hide) {
            QSettings(stateFile_, QSettings::IniFormat)
                .setValue(kLibrarySizeKey, static_cast<QWidget*>(watched)->size());
        }
        // Returning false lets the Hide event reach the window as usual; the filter only observes.
        return false;
    }

private:
    QString stateFile_;
};

}  // namespace

// The Library menu item and Ctrl+L both lead to mniLibraryClick.
void TForm1::connectLibraryActions()
{
    connect(mniLibrary, &QAction::triggered, this, &TForm1::mniLibraryClick);
    connect(mniClearLibrary, &QAction::triggered, this, &TForm1::mniClearLibraryClick);
    scLibrary = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    scLibrary->setObjectName(Q("scLibrary"));
    connect(scLibrary, &QShortcut::activated, this, &TForm1::mniLibraryClick);
    // Both items are enabled only in useLibrary's finish handler, and only once a library has
    // actually been opened.
    mniLibrary->setEnabled(false);  // until the library is open
    mniClearLibrary->setEnabled(false);
}

// With no path, library_ stays empty. Every other library method checks library_ and returns early
// (or sends without asking), so the program runs without a library.
void TForm1::useLibrary(std::optional<std::string> path)
{
    if (!path) {
        return;
    }
    // Opening runs the integrity check, which reads the whole file: never on the window thread.
    RunInBackground(
        this,
        [path = std::move(*path)](const std::stop_token&) {
            // The opening is wrapped in a shared_ptr so that the finish handler can move the
            // library out of it.
            return std::make_shared<library::LibraryOpening>(library::FilmLibrary::Open(path));
        },
        [this](const std::shared_ptr<library::LibraryOpening>& opening) {
            QString notice;
            // A corrupt file that was moved aside still leaves a fresh library to use, so the
            // notice is shown and the library is kept. The notice names only the file, not its
            // full path.
            if (opening->movedAsideTo) {
                notice = Q("影片库文件已损坏，已移至 ") +
                         Q(std::filesystem::path(*opening->movedAsideTo).filename().string()) + Q("，并新建了影片库");
            } else if (!opening->library) {
                // A failed open that gives no specific problem is reported as Unopenable.
                notice = Q(library::ChineseText(opening->problem.value_or(library::LibraryProblem::Unopenable)));
            }
            if (opening->library) {
                library_ = std::move(opening->library);
                mniLibrary->setEnabled(true);
                mniClearLibrary->setEnabled(true);
            }
            if (!notice.isEmpty()) {
                // An earlier startup notice is kept, and this one is appended after "；".
                showStartupNotice(Utf8(startupNotice_.isEmpty() ? notice : startupNotice_ + Q("；") + notice));
            }
        },
        [this](const std::exception_ptr&) {
            // On an exception, library_ stays empty and both menu items stay disabled. This text
            // is shown on its own, without startupNotice_.
            showStartupNotice(library::ChineseText(library::LibraryProblem::Unopenable));
        });
}

// Rows build up across calls until recordShownListing takes them all for the listing being shown.
void TForm1::keepListingRows(std::vector<ListingRow> rows)
{
    listingRows_.insert(listingRows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

void TForm1::recordShownListing()
{
    // The counter advances even when nothing gets recorded. A marks answer that was started for an
    // earlier listing then no longer matches in refreshMarks, and is dropped.
    ++listingCount_;
    // The buffer is emptied for the next listing whether or not these rows are recorded.
    std::vector<ListingRow> rows = std::exchange(listingRows_, {});
    if (!library_ || rows.empty()) {
        return;
    }
    const bool search = searchPaging_.showsSearch();
    // A search listing is recorded under its shown keyword; otherwise it is recorded under the
    // category combo box's current text.
    const library::ListingSource source{search ? library::ListingSource::Kind::Search
                                               : library::ListingSource::Kind::Category,
                                        search ? searchPaging_.shownKeyword() : Utf8(cbb1->currentText())};
    // This time becomes the "since" that refreshMarks passes to marksFor for this listing.
    listingStart_ = library::NowMillis();
    std::vector<std::string> links;
    // Rows without a link are still recorded in the library, but they get no mark in the grid.
    for (const ListingRow& row : rows) {
        if (row.link) {
            links.push_back(*row.link);
        }
    }
    library_->recordListing(source, rows, listingStart_);
    refreshMarks(links);
}

// Each film is recorded as a send (with its addresses and gids) or as a copy. Afterwards, the
// marks of every handed-off detail page are read again.
void TForm1::recordHandOffs(std::vector<FilmHandOff> films)
{
    if (!library_) {
        return;
    }
    std::vector<std::string> links;
    for (FilmHandOff& film : films) {
        links.push_back(film.detailPage);
        if (film.sent) {
            library_->recordSend(film.detailPage, std::move(film.addresses), std::move(film.gids));
        } else {
            library_->recordCopy(film.detailPage, std::move(film.addresses));
        }
    }
    refreshMarks(links);
}

void TForm1::refreshMarks(const std::vector<std::string>& links)
{
    if (!library_) {
        return;
    }
    // The listing number is captured so that a late answer is applied only if no newer listing has
    // been shown in the meantime.
    const std::uint64_t listing = listingCount_;
    // Before any listing has been recorded, marks are measured from now.
    const library::UnixMillis since = listingStart_ != 0 ? listingStart_ : library::NowMillis();
    RunInBackground(
        this,
        [library = library_, links, since](const std::stop_token&) {
            library->flush();  // what was just recorded is marked
            return library->marksFor(links, since);
        },
        [this, links, listing](const std::vector<library::FilmMark>& marks) {
            if (listing == listingCount_) {
                QHash<QString, GridMark> byLink;
                // Marks are paired with links by position. If fewer marks come back than links,
                // the remaining links get no entry.
                for (std::size_t i = 0; i < links.size() && i < marks.size(); ++i) {
                    byLink.insert(Q(links[i]), GridMarkOf(marks[i]));
                }
                NextGrid1->setMarks(byLink);
            }
            // These two steps run even for a dropped, stale answer: write problems are still
            // reported, and an open library window still refreshes.
            noteLibraryProblem();
            if (libraryWindow_ != nullptr) {
                libraryWindow_->refresh();
            }
        },
        [this](const std::exception_ptr&) { showStatus(Q("读取影片库失败")); });
}

void TForm1::noteLibraryProblem()
{
    if (library_) {
        // A write problem handed back by the library is shown in the status line, translated by
        // ChineseText.
        if (const std::optional<library::LibraryProblem> problem = library_->takeWriteProblem()) {
            showStatus(Q(library::ChineseText(*problem)));
        }
    }
}

// Column 0 of each row, in the order given, so that the titles line up index for index with the
// pages built from the same rows.
QStringList TForm1::titlesOfRows(const QList<int>& rows) const
{
    QStringList titles;
    for (const int row : rows) {
        titles << NextGrid1->text(row, 0);
    }
    return titles;
}

// titles[i] names detailPages[i]. The aria2 RPC address and secret are read from the current
// settings only once the answer is yes, not when this is called.
void TForm1::sendFilms(std::vector<std::string> detailPages, const QStringList& titles)
{
    // The titles go along so that the downloads window can name each download's film.
    std::vector<std::string> films;
    for (const QString& title : titles) {
        films.push_back(Utf8(title));
    }
    // The pages are copied into the lambda because detailPages itself is moved into confirmResend
    // below.
    std::function<void(bool)> send = [this, pages = detailPages, films = std::move(films)](bool go) {
        if (go) {
            host_.startSendToAria2(pages, {settings_->current()->aria2Rpc, settings_->current()->aria2Secret}, films);
        }
    };
    confirmResend(this, std::move(detailPages), titles, std::move(send));
}

// Without a library, the answer is yes at once. Otherwise send times are read in the background.
// If asker has been destroyed before they arrive, answer is never called, so nothing is sent.
void TForm1::confirmResend(QWidget* asker, std::vector<std::string> detailPages, const QStringList& titles,
                           std::function<void(bool go)> answer)
{
    if (!library_) {
        answer(true);
        return;
    }
    // The pages are shared as const, so the background lambda copies only a pointer.
    const auto pages = std::make_shared<const std::vector<std::string>>(std::move(detailPages));
    RunInBackground(
        this,
        [library = library_, pages](const std::stop_token&) {
            library->flush();  // a send just made counts
            std::vector<std::optional<library::UnixMillis>> sentAt;
            for (const std::string& page : *pages) {
                // An empty detail page has no send time, so it counts as never sent.
                sentAt.push_back(page.empty() ? std::nullopt : library->sentAt(page));
            }
            return sentAt;
        },
        [this, asker = QPointer<QWidget>(asker), titles,
         answer](const std::vector<std::optional<library::UnixMillis>>& sentAt) {
            if (!asker.isNull()) {
                askResend(asker, titles, sentAt, answer);
            }
        },
        // A library that cannot be read does not stand in the way of a send.
        [answer](const std::exception_ptr&) { answer(true); });
}

// Only the pages that have a send time trigger the question. With three pages where only the
// second was sent before, the question names the second title and its send minute. If two were
// sent, it reads "2 部影片已发送过".
void TForm1::askResend(QWidget* asker, const QStringList& titles,
                       const std::vector<std::optional<library::UnixMillis>>& sentAt,
                       std::function<void(bool go)> answer)
{
    std::vector<std::size_t> sentBefore;
    for (std::size_t i = 0; i < sentAt.size(); ++i) {
        if (sentAt[i]) {
            sentBefore.push_back(i);
        }
    }
    if (sentBefore.empty()) {
        answer(true);
        return;
    }
    const std::size_t first = sentBefore.front();
    // If there are fewer titles than pages, the title is simply empty and nothing is read out of
    // range.
    QString title =
        first < static_cast<std::size_t>(titles.size()) ? titles.at(static_cast<qsizetype>(first)) : QString();
    if (title.size() > kTitleInQuestion) {
        title = title.left(kTitleInQuestion) + Q("…");  // a site's title of any length stays one line
    }
    const QString question =
        sentBefore.size() == 1
            ? Q("《") + title + Q("》已于 ") + Q(library::LocalMinute(*sentAt[first])) + Q(" 发送过，再次发送？")
            : QString::number(sentBefore.size()) + Q(" 部影片已发送过，再次发送？");
    auto* box =
        new QMessageBox(QMessageBox::Question, Q("再次发送"), QString(), QMessageBox::Yes | QMessageBox::No, asker);
    ShowPlainText(box, question);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished also fires when the box is closed with Escape or the window's close button. Those
    // replies are not Yes, so answer gets false.
    connect(box, &QMessageBox::finished, this,
            [answer = std::move(answer)](int reply) { answer(reply == QMessageBox::Yes); });
    box->open();
}

// The library window is created once and kept in libraryWindow_. Later opens refresh its search
// before bringing it to the front.
void TForm1::mniLibraryClick()
{
    if (!library_) {
        showStatus(Q("影片库不可用"));
        return;
    }
    if (libraryWindow_ == nullptr) {
        libraryWindow_ = new LibraryWindow(library_, this);
        // The window's size is remembered only when the settings have a file of their own.
        if (!settings_->file().empty()) {
            new SizeKeeper(libraryWindow_, Q(dialogStateFile()));
        }
        connect(libraryWindow_, &LibraryWindow::rowMenuRequested, this, &TForm1::showLibraryMenu);
    } else {
        libraryWindow_->refresh();
    }
    libraryWindow_->show();
    libraryWindow_->raise();
    libraryWindow_->activateWindow();
}

// Each link's title comes from the first table row holding that link. A link with no such row gets
// an empty title, so titles stays aligned with pages.
void TForm1::showLibraryMenu(const QStringList& links, const QPoint& at)
{
    std::vector<std::string> pages;
    QStringList titles;
    const QTableWidget* table = libraryWindow_->results();
    for (const QString& link : links) {
        pages.push_back(Utf8(link));
        QString title;
        for (int row = 0; row < table->rowCount() && title.isEmpty(); ++row) {
            if (libraryWindow_->linkOfRow(row) == link && table->item(row, 0) != nullptr) {
                title = table->item(row, 0)->text();
            }
        }
        titles << title;
    }
    auto* menu = new QMenu(libraryWindow_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(Q("影片库菜单"));
    // The entries reuse the texts of the grid's own actions, so both menus read the same. Copy and
    // send each clear startupNotice_ first.
    connect(menu->addAction(N2->text()), &QAction::triggered, this, [this, pages] {
        startupNotice_.clear();
        host_.startCopyManyLinks(pages);
    });
    connect(menu->addAction(N3->text()), &QAction::triggered, this, [this, pages, titles] {
        startupNotice_.clear();
        sendFilms(pages, titles);
    });
    connect(menu->addAction(mniOpenPage->text()), &QAction::triggered, this,
            [this, link = links.front()] { openFilmPage(link); });
    menu->popup(at);
}

// Clearing asks first, with No as the default. It then clears the library in the background and,
// on success, resets every grid row's mark to an empty GridMark instead of reading the library
// again.
void TForm1::mniClearLibraryClick()
{
    if (!library_) {
        showStatus(Q("影片库不可用"));
        return;
    }
    auto* box =
        new QMessageBox(QMessageBox::Warning, Q("清除影片库"), QString(), QMessageBox::Yes | QMessageBox::No, this);
    ShowPlainText(box, Q("清除影片库中全部影片、复制和发送的记录？此操作无法撤销。"));
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this](int answer) {
        if (answer != QMessageBox::Yes) {
            return;
        }
        // clear() waits for the writer's queue: on a thread of its own.
        RunInBackground(
            this,
            [library = library_](const std::stop_token&) {
                library->clear();
                return true;
            },
            [this](bool) {
                QHash<QString, GridMark> none;
                for (int row = 0; row < NextGrid1->rowCount(); ++row) {
                    // The keys are the grid's own row links, so every visible row loses its mark.
                    none.insert(NextGrid1->linkOfRow(row), GridMark{});
                }
                NextGrid1->setMarks(none);
                if (libraryWindow_ != nullptr) {
                    libraryWindow_->refresh();
                }
                showStatus(Q("影片库已清除"));
            },
            [this](const std::exception_ptr&) { showStatus(Q("清除影片库失败")); });
    });
    box->open();
}

// An address is opened only when it is non-empty and passes IsFilmPageAddress against the current
// site root. The success status appears only when openAddress reports success.
void TForm1::openFilmPage(const QString& address)
{
    if (address.isEmpty()) {
        showStatus(Q("该影片没有详情页"));
        return;
    }
    if (!IsFilmPageAddress(address, Q(settings_->current()->siteRoot))) {
        showStatus(Q("拒绝打开：影片页不在本站"));
        return;
    }
    if (openAddress(address)) {
        showStatus(Q("已在浏览器中打开影片页"));
    }
}

}  // namespace quenlix
