#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <utility>
#include <vector>

#include "site/Addresses.h"
#include "startup/MakerInfo.h"
#include "startup/OwnVersion.h"
#include "ui/ApplicationSetup.h"
#include "ui/CategoryCompleter.h"
#include "ui/FilmGrid.h"
#include "ui/MinimumHeightDelegate.h"
#include "ui/OfflineNotice.h"
#include "ui/PageSpinner.h"
#include "ui/PlainText.h"
#include "ui/QtText.h"
#include "ui/SettingsDialog.h"
#include "ui/WindowState.h"
#include "jobs/SharedState.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

TForm1::TForm1(JobSettings settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      settings_(std::make_shared<SettingsStore>(settings.asSettings())),
      browserOpener_([](const QString& address) { return QDesktopServices::openUrl(QUrl(address)); }),
      quitAction_([] { QCoreApplication::quit(); }),
      host_(bridge_, std::move(settings))
{
    host_.follow(settings_);
    setupUi(this);
    setWindowIcon(ProjectIcon());
    Memo2 = GroupBox1->Memo2;
    Button2 = GroupBox1->Button2;
    Button3 = GroupBox1->Button3;
    // The form's title, then the maker.
    setWindowTitle(windowTitle() + Q("  By:") + Q(kMakerName) + Q("    QQ:") + Q(kMakerQq));
    // Tahoma where it is installed; otherwise a CJK sans, so the Chinese texts never show as boxes. Qt picks the
    // first one present when the font is first used, without listing every installed font first.
    QFont font;
    font.setFamilies({Q("Tahoma"), Q("WenQuanYi Micro Hei"), Q("Noto Sans CJK SC"), Q("Noto Sans SC")});
    font.setPixelSize(11);
    setFont(font);
    setUpCategoryBox();
    fitPageCaption();
    createTimerAndShortcuts();
    connectControls();
    addDesktopConveniences();
    connectFilmDetails();
    connectLibraryActions();
    QWidget::setTabOrder(btnSerach, Memo2);  // then 重试 and 退出 (the notice's own order)
    GroupBox1->setCoveredControls({NextGrid1, Edit2, cbb1, edtSerach, btnSerach, UpDown1});
    GroupBox1->coverControls(true);  // after the tab order: Qt leaves controls without focus out of it
    anchorControls();
    placeOnScreen();
    FormCreate();
}

TForm1::~TForm1()
{
    bridge_.close();
    host_.shutdown();
}

void TForm1::setUpCategoryBox()
{
    cbb1->setMaxVisibleItems(static_cast<int>(CategoryBoxItems().size()));
    for (const CategoryPath& category : CategoryBoxItems()) {
        cbb1->addItem(Q(category.item));
    }
    cbb1->setCurrentIndex(-1);
    cbb1->setEditText(Q("最新电影"));
    // Typed text loads once the typing rests; picks from the list and typing are the only triggers.
    categoryCompleter_ = new CategoryCompleter(cbb1);
}

void TForm1::fitPageCaption()
{
    // The caption's gap must fall under the page box and the spinner whatever font is installed: spread or
    // squeeze it to the laid-out width, so "页" follows the spinner.
    const QString caption = Label1->text();
    QFont captionFont = Label1->font();
    const int drawnWidth = QFontMetrics(captionFont).horizontalAdvance(caption);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, qreal(Label1->width() - drawnWidth) / caption.size());
    Label1->setFont(captionFont);
    Label1->hide();
    lblPageCount->hide();
}

void TForm1::createTimerAndShortcuts()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(Q("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    scEsc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    scEsc->setObjectName(Q("scEsc"));
    scF5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    scF5->setObjectName(Q("scF5"));
}

void TForm1::connectControls()
{
    // Only user actions on the category box start a load: a pick from the list or a typed change.
    connect(cbb1, &QComboBox::activated, this, [this] {
        categoryCompleter_->cancelPending();
        categoryTyped_ = false;
        cbb1Change();
    });
    connect(cbb1->lineEdit(), &QLineEdit::textEdited, this, [this] { categoryTyped_ = true; });
    connect(categoryCompleter_, &CategoryCompleter::typed, this, &TForm1::cbb1Change);
    UpDown1->drive(Edit2);  // first: the spinner knows the page before the page change loads it
    connect(Edit2, &QLineEdit::textChanged, this, [this] {
        // A typed number waits for Enter; the arrows and the jobs turn at once.
        if (!quietPageText_ && !Edit2->isModified()) {
            Edit2Change();
        }
    });
    connect(Edit2, &QLineEdit::returnPressed, this, &TForm1::typedPageEntered);
    connect(btnSerach, &QPushButton::clicked, this, &TForm1::btnSerachClick);
    NextGrid1->setPopupMenu(pm1);
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(mniOpenPage, &QAction::triggered, this, &TForm1::mniOpenPageClick);
    guardPopupItems();
    connect(scF5, &QShortcut::activated, this, &TForm1::scF5Activated);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(scEsc, &QShortcut::activated, this, &TForm1::scEscActivated);
}

void TForm1::addDesktopConveniences()
{
    connect(edtSerach, &QLineEdit::returnPressed, this, &TForm1::btnSerachClick);

    // Ctrl+C in the grid is the copy item itself, so it is off whenever the item is.
    N2->setShortcut(QKeySequence::Copy);
    N2->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    NextGrid1->addAction(N2);

    // The box keeps its small font and size; the rows of its list are as tall as the box itself.
    cbb1->setItemDelegate(new MinimumHeightDelegate(cbb1->height(), cbb1));

    addDownloadsAction();
}

void TForm1::placeOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TForm1::setBrowserOpener(std::function<void(const QString&)> opener)
{
    browserOpener_ = [opener = std::move(opener)](const QString& address) {
        opener(address);
        return true;
    };
}

void TForm1::setQuitAction(std::function<void()> quit)
{
    quitAction_ = std::move(quit);
}

void TForm1::useSettings(std::shared_ptr<SettingsStore> store)
{
    settings_ = std::move(store);
    host_.follow(settings_);
    windowStateFile_ = WindowStateFile(Q(settings_->file()));
    RestoreWindowState(*this, windowStateFile_);
}

void TForm1::useSettings(Settings settings, std::string settingsFile)
{
    useSettings(std::make_shared<SettingsStore>(std::move(settings), std::move(settingsFile)));
}

void TForm1::showStartupNotice(const std::string& notice)
{
    bridge_.onWindowThread([this, notice = Q(notice)] {
        startupNotice_ = notice;
        showStatus(QString());
    });
}

void TForm1::FormCreate()
{
    host_.runProbe();
}

int TForm1::selectedCategoryIndex() const
{
    if (categoryTyped_) {
        return cbb1->findText(cbb1->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    return cbb1->currentIndex();
}

void TForm1::cbb1Change()
{
    if (refusedWhileLocked()) {
        return;
    }
    startupNotice_.clear();
    // The job shows page 1 itself; were the page box to change only then, its page change would load the
    // same list a second time.
    quietPageText_ = true;
    Edit2->setText(Q("1"));
    quietPageText_ = false;
    listSelectedCategory("1");
}

void TForm1::N2Click()
{
    startupNotice_.clear();
    if (const QList<int> rows = NextGrid1->selectedRowsInGridOrder(); rows.size() > 1) {
        host_.startCopyManyLinks(detailPagesOf(rows));
        return;
    }
    Data record;
    // The slot the selected film was added under: after a sort it is still that film's links.
    record.Num = NextGrid1->selectedSlot();
    record.Url = Utf8(NextGrid1->selectedLink());  // for a row past the link table's end
    host_.startCopyLinks(std::move(record));
}

std::vector<std::string> TForm1::detailPagesOf(const QList<int>& rows) const
{
    std::vector<std::string> detailPages;
    for (const int row : rows) {
        detailPages.push_back(RowLinks.linkFor(NextGrid1->slotOfRow(row), Utf8(NextGrid1->linkOfRow(row))));
    }
    return detailPages;
}

void TForm1::N3Click()
{
    startupNotice_.clear();
    const QList<int> rows = NextGrid1->selectedRowsInGridOrder();
    if (rows.isEmpty()) {
        showStatus(Q(status_text::kCopyNoRowSelected));
        return;
    }
    sendFilms(detailPagesOf(rows), titlesOfRows(rows));
}

void TForm1::N4Click()
{
    startupNotice_.clear();
    // 确定 changes the store: the next list or search, and its rows' links, go to the new root; what the window
    // shows stays until then.
    auto* dialog = new SettingsDialog(settings_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TForm1::N1Click()
{
    const std::string makerPage = settings_->current()->makerPage();
    const std::string text = std::string(" \n\r作者：") + kMakerName + " \n\r\n\rQQ: " + kMakerQq +
                             " \n\r\n\rE-Mail: " + kMakerEmail + "\n\r\n\r" + makerPage + "\n\r\n\r版本：" +
                             GetOwnVersion();
    bridge_.messageBoxThen("关于作者这个二货", text, MessageKind::Information,
                           [this, makerPage] { bridge_.openInBrowser(makerPage); });
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    close();
    endProgram();  // also when the window was already hidden
}

void TForm1::scEscActivated()
{
    categoryCompleter_->cancelPending();
    host_.cancelBrowsingJobs();
}

void TForm1::scF5Activated()
{
    if (GroupBox1->isVisible()) {
        if (Button3->isEnabled()) {
            Button3Click();
        }
        return;
    }
    // A check that failed is tried again; one that found another version is ending the program.
    if (categoryLock_ == CategoryLock::Refused && !Timer1->isActive()) {
        host_.checkVersion();
        return;
    }
    reloadShownListing();
}

void TForm1::reloadShownListing()
{
    if (const std::optional<Data> search = searchPaging_.reloadRecord()) {
        showShownPage();
        startSearch(*search);
        return;
    }
    if (refusedWhileLocked()) {
        return;
    }
    if (shown_.any) {
        // The boxes name the listing on screen again, so the status names what is loaded.
        categoryCompleter_->cancelPending();
        cbb1->setCurrentIndex(shown_.category);
        if (shown_.category < 0) {
            cbb1->setEditText(shown_.categoryText);
        }
        categoryTyped_ = shown_.categoryTyped;
        showShownPage();
    }
    listSelectedCategory(Utf8(Edit2->text()));
}

void TForm1::listSelectedCategory(std::string page)
{
    searchPaging_.askedCategory();
    Data record;
    record.Url = settings_->current()->siteRoot + std::string(CategoryPathFor(selectedCategoryIndex()));
    record.Page = std::move(page);
    if (selectedCategoryIndex() < 0 && cbb1->currentText() != Q(status_text::kLatestFilms)) {
        record.Keyword = Utf8(cbb1->currentText());
    }
    host_.startList(std::move(record));
}

void TForm1::Button3Click()
{
    GroupBox1->retrying();
    host_.retryProbe();
}

void TForm1::mniOpenPageClick()
{
    if (NextGrid1->selectedRowIndex() < 0) {
        showStatus(Q(status_text::kCopyNoRowSelected));
        return;
    }
    openFilmPage(NextGrid1->selectedLink());
}

bool TForm1::refusedWhileLocked()
{
    // The flags decide, as they do for the list jobs; the lock only says why.
    if (NetworkOk.load() == VersionOk.load()) {
        return false;
    }
    showStatus(
        Q(categoryLock_ == CategoryLock::Checking ? status_text::kVersionChecking : status_text::kCategoriesLocked));
    return true;
}

void TForm1::showShownPage()
{
    if (Edit2->text() == shown_.page) {
        return;
    }
    quietPageText_ = true;
    Edit2->setText(shown_.page);
    quietPageText_ = false;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!ended_) {
        SaveWindowState(*this, windowStateFile_);
    }
    endProgram();
    event->accept();
}

void TForm1::endProgram()
{
    if (ended_) {
        return;
    }
    ended_ = true;
    // First release every job that waits on this window, then stop them, then leave the event loop.
    bridge_.close();
    host_.shutdown();
    quitAction_();
}

// ---- The window's side of the jobs' operations ----

void TForm1::showStatus(const QString& shownText)
{
    const QString text = startupNotice_.isEmpty() ? shownText
                         : shownText.isEmpty()    ? startupNotice_
                                                  : startupNotice_ + Q("；") + shownText;
    // The status line is narrow: a text that does not fit ends in "…" and is shown whole as the tooltip.
    const QString shown = Label2->fontMetrics().elidedText(text, Qt::ElideRight, Label2->contentsRect().width());
    ShowPlainText(Label2, shown);
    Label2->setToolTip(PlainToolTip(shown == text ? QString() : text));
}

void TForm1::enableBrowsing(bool on)
{
    const auto apply = [this, on] {
        edtSerach->setEnabled(on);
        btnSerach->setEnabled(on);
        applyLockToControls(on);
        N2->setEnabled(on);
        N3->setEnabled(on);
    };
    if (!on) {
        browsingFocus_.disabling(apply);
        return;
    }
    apply();
    // A job that ended without a new listing (failed, cancelled) leaves the one on screen, and its page.
    giveBackShownListing();
    showShownPage();
    browsingFocus_.enabled();
}

void TForm1::showOfflineNotice(bool on)
{
    GroupBox1->showNotice(on);
    Label1->setVisible(!on);
    lblPageCount->setVisible(!on);
}

void TForm1::showCategoryItem(int index)
{
    cbb1->setCurrentIndex(index);
    categoryTyped_ = false;
    searchPaging_.askedCategory();  // the list being loaded is this category's
}

void TForm1::applyCategoryLock(CategoryLock lock)
{
    categoryLock_ = lock;
    applyLockToControls(btnSerach->isEnabled());
    if (lock == CategoryLock::Checking) {  // a site that answers slowly leaves no blank window
        showStatus(Q("正在连接 %1，正在检查版本……").arg(Q(settings_->current()->siteRoot)));
    }
}

void TForm1::rememberShownListing()
{
    shown_.any = true;
    searchPaging_.shown();
    shownRows_.shown();
    shown_.category = selectedCategoryIndex();
    shown_.categoryText = cbb1->currentText();
    shown_.categoryTyped = categoryTyped_;
    shown_.page = Edit2->text();
    showPageCount();
    NextGrid1->selectFirstRow();
}

}  // namespace quenlix
