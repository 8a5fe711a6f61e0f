#include "ui/Unit1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "site/Addresses.h"
#include "startup/Aria2Setup.h"
#include "startup/MakerInfo.h"
#include "ui/CategoryCompleter.h"
#include "ui/FilmGrid.h"
#include "ui/FilmPageAddress.h"
#include "ui/MinimumHeightDelegate.h"
#include "ui/PageSpinner.h"
#include "ui/DownloadsWindow.h"
#include "ui/PlainText.h"
#include "ui/SettingsDialog.h"
#include "jobs/SharedState.h"
#include "jobs/StatusTexts.h"

namespace quenlix {

namespace {

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}
QString Q(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Tahoma where it is installed; otherwise a CJK sans, so the Chinese texts never show as boxes. Qt picks the
// first one present when the font is first used, without listing every installed font first.
QStringList UiFontFamilies()
{
    return {Q("Tahoma"), Q("WenQuanYi Micro Hei"), Q("Noto Sans CJK SC"), Q("Noto Sans SC")};
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(Q(name));
    ShowPlainText(label, text);  // site and user text is never markup
    return label;
}

}  // namespace

TForm1::TForm1(JobSettings settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      settings_(std::move(settings)),
      browserOpener_([](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }),
      quitAction_([] { QCoreApplication::quit(); }),
      host_(*this, settings_)
{
    setObjectName(Q("Form1"));
    setWindowTitle(Q("Kelvaro电影下载  【珍爱生命，远离广告】") + Q("  By:") + Q(kMakerName) + Q("    QQ:") +
                   Q(kMakerQq));
    QFont font;
    font.setFamilies(UiFontFamilies());
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(658, 300);
    buildControls();
    addDesktopConveniences();
    arrangeTabOrder();
    coverBrowsingControls(true);  // after the tab order: Qt leaves controls without focus out of it
    placeOnScreen();
    FormCreate();
}

TForm1::~TForm1()
{
    closing_ = true;
    host_.shutdown();
}

void TForm1::buildControls()
{
    NextGrid1 = new FilmGrid(this);
    NextGrid1->setObjectName(Q("NextGrid1"));
    NextGrid1->setGeometry(8, 8, 641, 257);
    NextGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    Label2 = MakeLabel(this, "Label2", QString());
    Label2->setGeometry(8, 277, 209, 13);

    edtSerach = new QLineEdit(this);
    edtSerach->setObjectName(Q("edtSerach"));
    edtSerach->setGeometry(223, 272, 123, 21);

    btnSerach = new QPushButton(Q("搜索"), this);
    btnSerach->setObjectName(Q("btnSerach"));
    btnSerach->setGeometry(352, 270, 73, 25);

    cbb1 = new QComboBox(this);
    cbb1->setObjectName(Q("cbb1"));
    cbb1->setGeometry(440, 272, 81, 21);
    cbb1->setEditable(true);
    cbb1->setInsertPolicy(QComboBox::NoInsert);
    cbb1->setCompleter(nullptr);  // one typed key, one text change
    // Enter, or focus leaving the box, would make the box pick the item its typed text names and load that list
    // a second time (or, at start, load a list nobody asked for). Picks from the list and typing are the only
    // triggers.
    disconnect(cbb1->lineEdit(), &QLineEdit::returnPressed, cbb1, nullptr);
    disconnect(cbb1->lineEdit(), &QLineEdit::editingFinished, cbb1, nullptr);
    cbb1->setMaxVisibleItems(static_cast<int>(CategoryBoxItems().size()));
    for (const CategoryPath& category : CategoryBoxItems()) {
        cbb1->addItem(Q(category.item));
    }
    cbb1->setCurrentIndex(-1);
    cbb1->setEditText(Q("最新电影"));

    // Created before the page box and the spinner, so they sit over the gap in its caption.
    Label1 = MakeLabel(this, "Label1", Q("当前第　　       　　页"));
    Label1->setGeometry(533, 276, 117, 13);
    // Its gap must fall under the page box and the spinner whatever font is installed: spread or squeeze the
    // caption to the laid-out width, so "页" follows the spinner.
    const QString caption = Label1->text();
    QFont captionFont = Label1->font();
    const int drawnWidth = QFontMetrics(captionFont).horizontalAdvance(caption);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, qreal(Label1->width() - drawnWidth) / caption.size());
    Label1->setFont(captionFont);
    Label1->hide();

    Edit2 = new QLineEdit(Q("1"), this);
    Edit2->setObjectName(Q("Edit2"));
    Edit2->setGeometry(570, 272, 30, 21);
    Edit2->setReadOnly(true);
    Edit2->setEnabled(false);
    Edit2->installEventFilter(this);

    UpDown1 = new PageSpinner(this);
    UpDown1->setObjectName(Q("UpDown1"));
    UpDown1->setGeometry(600, 272, 36, 21);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(Q("GroupBox1"));
    GroupBox1->setGeometry(0, -3, 665, 311);
    GroupBox1->setAutoFillBackground(true);  // hides what lies under it

    Memo2 = new QPlainTextEdit(GroupBox1);
    Memo2->setObjectName(Q("Memo2"));
    Memo2->setGeometry(72, 96, 505, 97);
    Memo2->setReadOnly(true);
    Memo2->setTabChangesFocus(true);
    QPalette memoPalette = Memo2->palette();
    memoPalette.setColor(QPalette::Text, Qt::red);
    Memo2->setPalette(memoPalette);
    // Its font and text are set when the panel is first shown (fillOfflineNotice): online they are never seen,
    // and laying out a large bold font is a good part of what starting costs.

    Button2 = new QPushButton(Q("退出"), GroupBox1);
    Button2->setObjectName(Q("Button2"));
    Button2->setGeometry(488, 216, 89, 25);
    Button3 = new QPushButton(Q("重试"), GroupBox1);
    Button3->setObjectName(Q("Button3"));
    Button3->setGeometry(391, 216, 89, 25);
    // Enter presses the focused button; 退出 is the default and has the focus when the panel shows.
    Button2->setAutoDefault(true);
    Button2->setDefault(true);
    Button3->setAutoDefault(true);
    GroupBox1->raise();

    pm1 = new QMenu(this);
    pm1->setObjectName(Q("pm1"));
    N2 = pm1->addAction(Q("复制下载地址"));
    N2->setObjectName(Q("N2"));
    N3 = pm1->addAction(Q("发送到 aria2"));
    N3->setObjectName(Q("N3"));
    N4 = pm1->addAction(Q("设置…"));
    N4->setObjectName(Q("N4"));
    N1 = pm1->addAction(Q("关于二货作者"));
    N1->setObjectName(Q("N1"));
    mniOpenPage = new QAction(Q("在浏览器中打开"), pm1);
    mniOpenPage->setObjectName(Q("mniOpenPage"));
    pm1->insertAction(N4, mniOpenPage);  // after the download items
    // The downloads sent from here, followed in a window of their own; Ctrl+J also without the menu.
    auto* mniDownloads = new QAction(Q("下载任务…"), pm1);
    mniDownloads->setObjectName(Q("mniDownloads"));
    mniDownloads->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    pm1->insertAction(N4, mniDownloads);
    addAction(mniDownloads);
    connect(mniDownloads, &QAction::triggered, this, [this] {
        const auto aria2 = host_.settings().aria2 ? host_.settings().aria2 : Aria2AccessFor(userSettings_);
        ShowDownloadsWindow(this, aria2, userSettings_.notifications());
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(Q("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);

    scEsc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    scEsc->setObjectName(Q("scEsc"));
    scF5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    scF5->setObjectName(Q("scF5"));

    // Only user actions on the category box start a load: a pick from the list or a typed change.
    // Typed text loads once the typing rests (CategoryCompleter).
    categoryCompleter_ = new CategoryCompleter(cbb1);
    connect(cbb1, &QComboBox::activated, this, [this] {
        categoryCompleter_->cancelPending();
        categoryTyped_ = false;
        cbb1Change();
    });
    connect(cbb1->lineEdit(), &QLineEdit::textEdited, this, [this] { categoryTyped_ = true; });
    connect(categoryCompleter_, &CategoryCompleter::typed, this, &TForm1::cbb1Change);
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool isNumber = false;
        const int page = text.toInt(&isNumber);
        if (isNumber) {
            UpDown1->setPosition(page);
        }
        if (!quietPageText_) {
            Edit2Change();
        }
    });
    connect(UpDown1, &PageSpinner::positionChanged, this,
            [this](int position) { Edit2->setText(QString::number(position)); });  // plain digits, no separator
    connect(btnSerach, &QPushButton::clicked, this, &TForm1::btnSerachClick);
    connect(NextGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pm1->popup(NextGrid1->viewport()->mapToGlobal(at)); });
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(mniOpenPage, &QAction::triggered, this, &TForm1::mniOpenPageClick);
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
    // Shift+F10 and the Menu key open the popup menu on the selected row (eventFilter).
    NextGrid1->installEventFilter(this);

    // The box keeps its small font and size; the rows of its list are as tall as the box itself.
    cbb1->setItemDelegate(new MinimumHeightDelegate(cbb1->height(), cbb1));

    nameControlsForAccessibility();
}

void TForm1::nameControlsForAccessibility()
{
    const std::pair<QWidget*, const char*> names[] = {
        {this, "Kelvaro电影下载"},
        {NextGrid1, "影片列表"},
        {Label2, "状态"},
        {edtSerach, "搜索关键字"},
        {btnSerach, "搜索"},
        {cbb1, "影片分类"},
        {Label1, "当前页"},
        {Edit2, "页码"},
        {UpDown1, "翻页"},
        {GroupBox1, "没有网络"},
        {Memo2, "没有网络的说明"},
        {Button2, "退出"},
        {Button3, "重试"},
        {pm1, "影片菜单"},
        {UpDown1->downButton(), "上一页"},
        {UpDown1->upButton(), "下一页"},
    };
    for (const auto& [control, name] : names) {
        control->setAccessibleName(Q(name));
    }
}

void TForm1::arrangeTabOrder()
{
    // The spinner takes no focus, so it has no place here.
    QWidget::setTabOrder(NextGrid1, Edit2);
    QWidget::setTabOrder(Edit2, cbb1);
    QWidget::setTabOrder(cbb1, edtSerach);
    QWidget::setTabOrder(edtSerach, btnSerach);
    QWidget::setTabOrder(btnSerach, Memo2);
    QWidget::setTabOrder(Memo2, Button3);
    QWidget::setTabOrder(Button3, Button2);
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
    browserOpener_ = std::move(opener);
}

void TForm1::setQuitAction(std::function<void()> quit)
{
    quitAction_ = std::move(quit);
}

void TForm1::useSettings(Settings settings, std::string settingsFile)
{
    userSettings_ = std::move(settings);
    settingsFile_ = std::move(settingsFile);
}

void TForm1::showStartupNotice(const std::string& notice)
{
    onWindowThread([this, notice] {
        startupNotice_ = Q(notice);
        showStatus(QString());
    });
}

// ---- Event handlers ----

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
    askedSearch_.clear();
    // The job shows page 1 itself; were the page box to change only then, its page change would load the
    // same list a second time.
    quietPageText_ = true;
    Edit2->setText(Q("1"));
    quietPageText_ = false;
    listSelectedCategory("1");
}

void TForm1::Edit2Change()
{
    if (refusedWhileLocked()) {
        showShownPage();  // the turn did not happen
        return;
    }
    startupNotice_.clear();
    askedSearch_.clear();
    listSelectedCategory(Edit2->text().toStdString());
}

void TForm1::btnSerachClick()
{
    startupNotice_.clear();
    if (edtSerach->text().isEmpty()) {
        return;
    }
    Data record;
    record.Url = SearchUrl(edtSerach->text().toStdString(), settings_.siteRoot);
    record.Page = Edit2->text().toStdString();
    askedSearch_ = record.Url;
    host_.startSearch(std::move(record));
}

void TForm1::N2Click()
{
    startupNotice_.clear();
    if (const QList<int> rows = NextGrid1->selectedRowsInGridOrder(); rows.size() > 1) {
        copySelectedFilms(rows);
        return;
    }
    Data record;
    // The slot the selected film was added under: after a sort it is still that film's links.
    record.Num = NextGrid1->selectedSlot();
    record.Url = NextGrid1->selectedLink().toStdString();  // for a row past the link table's end
    host_.startCopyLinks(std::move(record));
}

void TForm1::copySelectedFilms(const QList<int>& rows)
{
    host_.startCopyManyLinks(detailPagesOf(rows));
}

std::vector<std::string> TForm1::detailPagesOf(const QList<int>& rows) const
{
    std::vector<std::string> detailPages;
    for (const int row : rows) {
        detailPages.push_back(RowLinks.linkFor(NextGrid1->slotOfRow(row), NextGrid1->linkOfRow(row).toStdString()));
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
    std::vector<std::string> films;  // recorded beside the downloads, for the downloads window
    for (const int row : rows) {
        films.push_back(NextGrid1->item(row, 0) != nullptr ? NextGrid1->item(row, 0)->text().toStdString() : "");
    }
    host_.startSendToAria2(detailPagesOf(rows), {userSettings_.aria2Rpc, userSettings_.aria2Secret}, std::move(films));
}

void TForm1::N4Click()
{
    startupNotice_.clear();
    auto* dialog = new SettingsDialog(userSettings_, settingsFile_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The next list or search goes to the new root; what the window shows stays until then.
        userSettings_ = dialog->settings();
        settings_.siteRoot = userSettings_.siteRoot;
    });
    dialog->open();
}

void TForm1::N1Click()
{
    const std::string text = std::string(" \n\r作者：") + kMakerName + " \n\r\n\rQQ: " + kMakerQq +
                             " \n\r\n\rE-Mail: " + kMakerEmail + "\n\r\n\r" + settings_.makerPageUrl;
    showMessageBox(Q("关于作者这个二货"), Q(text), MessageKind::Information,
                   [this] { openInBrowser(settings_.makerPageUrl); });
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
    if (!shown_.searchUrl.empty()) {
        Data record;
        record.Url = shown_.searchUrl;
        record.Page = Edit2->text().toStdString();
        askedSearch_ = record.Url;
        host_.startSearch(std::move(record));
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
    askedSearch_.clear();
    listSelectedCategory(Edit2->text().toStdString());
}

void TForm1::listSelectedCategory(std::string page)
{
    Data record;
    record.Url = settings_.siteRoot + std::string(CategoryPathFor(selectedCategoryIndex()));
    record.Page = std::move(page);
    host_.startList(std::move(record));
}

void TForm1::Button3Click()
{
    panelFocus_.disabling([this] { Button3->setEnabled(false); });
    host_.retryProbe();
}

void TForm1::mniOpenPageClick()
{
    if (NextGrid1->selectedRowIndex() < 0) {
        showStatus(Q(status_text::kCopyNoRowSelected));
        return;
    }
    const QString address = NextGrid1->selectedLink();
    if (address.isEmpty()) {
        showStatus(Q("该影片没有详情页"));
        return;
    }
    if (!IsFilmPageAddress(address, Q(settings_.siteRoot))) {
        showStatus(Q("拒绝打开：影片页不在本站"));
        return;
    }
    browserOpener_(address);
    showStatus(Q("已在浏览器中打开影片页"));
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

void TForm1::openPopupOnSelectedRow()
{
    QWidget* viewport = NextGrid1->viewport();
    QPoint at(0, 0);
    if (const int row = NextGrid1->selectedRowIndex(); row >= 0) {
        const QModelIndex cell = NextGrid1->model()->index(row, 0);
        NextGrid1->scrollTo(cell);
        at = NextGrid1->visualRect(cell).center();
    }
    pm1->popup(viewport->mapToGlobal(at));
}

void TForm1::closeEvent(QCloseEvent* event)
{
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
    closing_ = true;
    host_.shutdown();
    quitAction_();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NextGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            openPopupOnSelectedRow();
            return true;
        }
    }
    if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        int step = 0;
        if (key == Qt::Key_Up || key == Qt::Key_Right) {
            step = 1;
        } else if (key == Qt::Key_Down || key == Qt::Key_Left) {
            step = -1;
        }
        if (step != 0) {
            if (UpDown1->isEnabled()) {
                UpDown1->stepBy(step);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Window operations of the jobs ----

bool TForm1::onWindowThreadNow() const
{
    return QThread::currentThread() == thread();
}

void TForm1::onWindowThread(std::function<void()> fn)
{
    if (closing_) {
        return;
    }
    if (onWindowThreadNow()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            if (!closing_) {
                fn();
            }
        },
        Qt::QueuedConnection);
}

void TForm1::status(const std::string& text)
{
    onWindowThread([this, text] { showStatus(Q(text)); });
}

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

std::string TForm1::categoryText()
{
    if (onWindowThreadNow()) {
        return cbb1->currentText().toStdString();
    }
    // The jobs ask through categoryTextThen. A call dropped because the window is going away breaks the
    // promise, which ends this wait with the empty text.
    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> future = answer->get_future();
    categoryTextThen([answer](std::string text) { answer->set_value(std::move(text)); });
    answer.reset();
    try {
        return future.get();
    } catch (const std::future_error&) {  // the window went before it could answer
        return {};
    }
}

void TForm1::categoryTextThen(std::function<void(std::string)> answer)
{
    onWindowThread([this, answer = std::move(answer)] { answer(cbb1->currentText().toStdString()); });
}

void TForm1::clearRows()
{
    onWindowThread([this] { NextGrid1->clearRows(); });
}

void TForm1::addRow(const std::string& title, const std::string& date, const std::string& intro)
{
    onWindowThread([this, title, date, intro] { NextGrid1->addRow(Q(title), Q(date), Q(intro)); });
}

void TForm1::addRowWithLink(const std::string& title, const std::string& date, const std::string& intro,
                            const std::string& link)
{
    onWindowThread([this, title, date, intro, link] { NextGrid1->addRow(Q(title), Q(date), Q(intro), Q(link)); });
}

void TForm1::setPageBound(int maximum)
{
    onWindowThread([this, maximum] { UpDown1->setMaximum(maximum); });
}

void TForm1::setPageText(const std::string& text)
{
    onWindowThread([this, text] {
        const QString page = Q(text);
        if (Edit2->text() != page) {  // only a real change raises Edit2Change
            Edit2->setText(page);
        }
    });
}

void TForm1::setBrowsingEnabled(bool on)
{
    onWindowThread([this, on] {
        const auto apply = [this, on] {
            cbb1->setEnabled(on);
            edtSerach->setEnabled(on);
            btnSerach->setEnabled(on);
            UpDown1->setEnabled(on);
            N2->setEnabled(on);
            N3->setEnabled(on);
        };
        if (!on) {
            browsingFocus_.disabling(apply);
            return;
        }
        apply();
        // A job that ended without a new listing (failed, cancelled) leaves the one on screen, and its page.
        showShownPage();
        browsingFocus_.enabled();
    });
}

void TForm1::setPageBoxEnabled(bool on)
{
    onWindowThread([this, on] { Edit2->setEnabled(on); });
}

void TForm1::setOfflinePanel(bool on)
{
    onWindowThread([this, on] {
        const bool retried = !Button3->isEnabled();  // a 重试 probe has ended
        const bool focusInPanel = GroupBox1->isAncestorOf(focusWidget());
        if (on) {
            fillOfflineNotice();
        }
        Button3->setEnabled(true);
        GroupBox1->setVisible(on);
        Label1->setVisible(!on);
        coverBrowsingControls(on);
        if (retried) {
            panelFocus_.enabled();  // still offline: back to 重试; online there is nothing left to give back
        }
        if (on && !retried) {
            Button2->setFocus();
        } else if (!on && focusInPanel) {
            NextGrid1->setFocus();
        }
    });
}

void TForm1::fillOfflineNotice()
{
    if (!Memo2->toPlainText().isEmpty()) {
        return;
    }
    QFont memoFont;
    memoFont.setFamilies(QStringList{Q("微软雅黑")} + font().families());
    memoFont.setPixelSize(14);
    memoFont.setBold(true);
    Memo2->setFont(memoFont);
    Memo2->setPlainText(Q("\n\n　 本程序依靠网络支持，您目前没有接入网络，非常遗憾，请检查后再试！！"));
}

void TForm1::coverBrowsingControls(bool covered)
{
    // While the panel covers the window, the controls under it are out of the keyboard's reach as well.
    if (covered) {
        if (!coveredFocus_.isEmpty()) {
            return;
        }
        for (QWidget* control :
             {static_cast<QWidget*>(NextGrid1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(cbb1),
              static_cast<QWidget*>(edtSerach), static_cast<QWidget*>(btnSerach), static_cast<QWidget*>(UpDown1)}) {
            QList<QWidget*> widgets = control->findChildren<QWidget*>();
            widgets.prepend(control);
            for (QWidget* widget : widgets) {
                coveredFocus_.append({widget, widget->focusPolicy()});
            }
        }
        for (const CoveredFocus& entry : coveredFocus_) {
            entry.widget->setFocusPolicy(Qt::NoFocus);
        }
        if (QWidget* focus = focusWidget(); focus != nullptr && !GroupBox1->isAncestorOf(focus)) {
            Button2->setFocus();
        }
        return;
    }
    // Setting a policy on a widget also sets it on its focus proxy (a grid's viewport passes it to the grid),
    // so the widgets with a proxy go first and the proxies' own policies win.
    std::stable_partition(coveredFocus_.begin(), coveredFocus_.end(),
                          [](const CoveredFocus& entry) { return entry.widget && entry.widget->focusProxy(); });
    for (const CoveredFocus& entry : coveredFocus_) {
        if (entry.widget) {
            entry.widget->setFocusPolicy(entry.policy);
        }
    }
    coveredFocus_.clear();
}

void TForm1::setClipboardText(const std::string& text)
{
    onWindowThread([text] { QGuiApplication::clipboard()->setText(Q(text)); });
}

void TForm1::showMessageBox(const QString& caption, const QString& text, MessageKind kind, std::function<void()> closed)
{
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(caption);
    ShowPlainText(box, text);
    box->setIcon(kind == MessageKind::Information ? QMessageBox::Information : QMessageBox::NoIcon);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    connect(box, &QMessageBox::finished, this, [closed = std::move(closed)] { closed(); });
    box->show();
}

void TForm1::messageBox(const std::string& caption, const std::string& text, MessageKind kind)
{
    if (onWindowThreadNow()) {
        // Called from the window thread itself: wait for the box in a local loop.
        QEventLoop loop;
        showMessageBox(Q(caption), Q(text), kind, [&loop] { loop.quit(); });
        loop.exec();
        return;
    }
    // The jobs ask through messageBoxThen. A call dropped because the window is going away breaks the promise,
    // which ends this wait.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    messageBoxThen(caption, text, kind, [done] { done->set_value(); });
    done.reset();
    future.wait();
}

void TForm1::messageBoxThen(const std::string& caption, const std::string& text, MessageKind kind,
                            std::function<void()> closed)
{
    onWindowThread(
        [this, caption, text, kind, closed = std::move(closed)] { showMessageBox(Q(caption), Q(text), kind, closed); });
}

void TForm1::openInBrowser(const std::string& address)
{
    onWindowThread([this, address] { browserOpener_(Q(address)); });
}

void TForm1::startExitTimer()
{
    onWindowThread([this] { Timer1->start(); });
}

void TForm1::showCategory(int index)
{
    onWindowThread([this, index] {
        cbb1->setCurrentIndex(index);
        categoryTyped_ = false;
        askedSearch_.clear();  // the list being loaded is this category's
    });
}

void TForm1::setCategoryLock(CategoryLock lock)
{
    onWindowThread([this, lock] {
        categoryLock_ = lock;
        cbb1->setToolTip(lock == CategoryLock::Open       ? QString()
                         : lock == CategoryLock::Checking ? Q(status_text::kVersionChecking)
                                                          : Q(status_text::kCategoriesLocked));
    });
}

void TForm1::listingShown()
{
    onWindowThread([this] {
        shown_.any = true;
        shown_.searchUrl = askedSearch_;
        shown_.category = selectedCategoryIndex();
        shown_.categoryText = cbb1->currentText();
        shown_.categoryTyped = categoryTyped_;
        shown_.page = Edit2->text();
    });
}

}  // namespace quenlix
