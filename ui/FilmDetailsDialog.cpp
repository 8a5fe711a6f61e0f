/*
 * Shows one film's detail page in a dialog: the title and intro at first, then the page's fields
 * and one checkable row per FTP address, whose sizes fill in as servers answer. fetchDetails runs
 * the page read and the size checks on one background thread and reports a PageRead first, then
 * SizeReads, which showPage and showSize apply on the GUI thread. Row i of the file list always
 * matches addresses_[i], and checkedAddresses, showSize and the copy and send actions rely on
 * that. Copying and sending both emit handedOff with the checked addresses, the send adding
 * aria2's GIDs. done and the destructor stop both background works, and done also saves the
 * dialog's size.
 */
#include "ui/FilmDetailsDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <variant>

#include "aria2/Aria2Downloads.h"
#include "site/Errors.h"
#include "site/FtpFiles.h"
#include "site/FtpLinks.h"
#include "site/OneUri.h"
#include "jobs/FailureReason.h"
#include "jobs/SendTally.h"
#include "jobs/StatusTexts.h"
#include "ui/BackgroundWork.h"
#include "ui/PlainText.h"

namespace quenlix {
namespace {

constexpr const char* kSizeKey = "FilmDetailsDialog/size";
constexpr const char* kFetching = "正在获取影片详情......";
constexpr const char* kNoneChecked = "请先勾选要下载的文件";
constexpr const char* kSending = "正在发送到 aria2......";

enum Column { NameColumn = 0, ServerColumn = 1, SizeColumn = 2 };

// What a fetched detail page holds for the dialog.
struct PageRead {
    std::vector<FilmField> fields;
    std::vector<std::string> addresses;
};

// One file's size, by its row.
struct SizeRead {
    std::size_t index = 0;
    FtpSize size;
};

// What the fetch reports as it goes: the page first, then the sizes in the order the servers answer.
using Found = std::variant<PageRead, SizeRead>;

// The addresses aria2 took, in order, with its GIDs, and the status to show.
struct SendOutcome {
    std::vector<std::string> addresses;
    std::vector<std::string> gids;
    std::string text;
};

// The window's words for what a background work threw.
std::string ReasonOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& fault) {
        return FailureReason(fault).value_or(status_text::kInternalError);
    } catch (...) {
        return status_text::kInternalError;
    }
}

// The size chosen in this run, for a dialog without a state file.
QSize& SizeThisRun()
{
    // Lives for the whole process, so a dialog opened again in the same run reopens at the size
    // the last one closed with.
    static QSize size;
    return size;
}

// Site text for a widget: control characters (other than the line breaks a value keeps) and the bidirectional
// controls that could reorder what is shown become U+FFFD; a tab becomes a space.
QString DisplayText(const std::string& text, bool keepLineBreaks = false)
{
    // Works on UTF-16 units, so surrogate halves fall outside every replaced range and characters
    // outside the BMP survive. For example, "a\tb\nc" without keepLineBreaks becomes "a b",
    // U+FFFD, "c".
    QString shown = QString::fromUtf8(text);
    for (QChar& c : shown) {
        const char16_t u = c.unicode();
        if (u == u'\t') {
            c = QLatin1Char(' ');
        } else if ((u == u'\n' && !keepLineBreaks) || (u < 0x20 && u != u'\n') || (u >= 0x7F && u <= 0x9F) ||
                   (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029) {
            c = QChar(0xFFFD);
        }
    }
    return shown;
}

// The fields as lines "译名：Harbour Days"; a value's further lines indented under its first.
QString FieldsText(const std::vector<FilmField>& fields)
{
    QString text;
    for (const FilmField& field : fields) {
        const QString label = DisplayText(field.label) + QStringLiteral("：");
        QString value = DisplayText(field.value, true);
        // Continuation lines are padded with one ideographic space per UTF-16 unit of the label.
        // For example, "译名：" is three units, so a value's second line starts after three U+3000.
        value.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(label.size(), QChar(0x3000)));
        text += label + value + QLatin1Char('\n');
    }
    return text;
}

}  // namespace

FilmDetailsDialog::FilmDetailsDialog(FilmDetailsFilm film, FilmDetailsServices services, QWidget* parent)
    : QDialog(parent),
      film_(std::move(film)),
      services_(std::move(services))
{
    setWindowTitle(QStringLiteral("影片详情 - ") + DisplayText(film_.title));
    setSizeGripEnabled(true);

    // Holds the title and intro from the grid until showPage replaces them, and keeps them if the
    // page yields no fields.
    fieldsView = new QPlainTextEdit(this);
    fieldsView->setReadOnly(true);
    fieldsView->setPlainText(DisplayText(film_.title) + QLatin1Char('\n') + DisplayText(film_.intro, true));

    filesView = new QTreeWidget(this);
    filesView->setColumnCount(3);
    filesView->setHeaderLabels({QStringLiteral("文件名"), QStringLiteral("服务器"), QStringLiteral("大小")});
    filesView->setRootIsDecorated(false);
    filesView->setUniformRowHeights(true);
    filesView->setSelectionMode(QAbstractItemView::SingleSelection);
    filesView->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    filesView->header()->setStretchLastSection(false);
    // Lets eventFilter take Space, Ctrl+A and Ctrl+C before the tree's own handling.
    filesView->installEventFilter(this);

    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);

    btnCopy = new QPushButton(QStringLiteral("复制所选地址"), this);
    btnSend = new QPushButton(QStringLiteral("发送所选到 aria2"), this);
    auto* buttons = new QDialogButtonBox(this);
    // Qt's own Close button would be worded in English.
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole)->setAutoDefault(false);
    buttons->addButton(btnCopy, QDialogButtonBox::ActionRole);
    buttons->addButton(btnSend, QDialogButtonBox::ActionRole);
    btnCopy->setAutoDefault(false);
    btnSend->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnCopy, &QPushButton::clicked, this, &FilmDetailsDialog::copyChecked);
    connect(btnSend, &QPushButton::clicked, this, &FilmDetailsDialog::sendChecked);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fieldsView, 3);
    layout->addWidget(filesView, 2);
    layout->addWidget(statusLabel);
    layout->addWidget(buttons);

    // Outside the file list too (on a button, say), Ctrl+A and Ctrl+C act on the files; the fields view keeps
    // its own, since it takes them before any shortcut.
    auto* checkAllKey = new QShortcut(QKeySequence::SelectAll, this);
    connect(checkAllKey, &QShortcut::activated, this, &FilmDetailsDialog::checkAll);
    auto* copyKey = new QShortcut(QKeySequence::Copy, this);
    connect(copyKey, &QShortcut::activated, this, &FilmDetailsDialog::copyChecked);

    // A state file takes precedence over the size from this run. If the file has no saved size,
    // the value is invalid and the default 640×560 is used, not the size from this run.
    QSize size = SizeThisRun();
    if (!services_.stateFile.empty()) {
        size = QSettings(QString::fromStdString(services_.stateFile), QSettings::IniFormat).value(kSizeKey).toSize();
    }
    resize(size.isValid() ? size : QSize(640, 560));

    filesView->setFocus();
    // Without a detail page there is nothing to fetch; the list stays empty and both actions
    // report that no address was found.
    if (film_.detailPage.empty()) {
        showStatus(QString::fromUtf8(status_text::kCopyNoDetailPage));
        return;
    }
    showStatus(QString::fromUtf8(kFetching));
    fetchDetails();
}

FilmDetailsDialog::~FilmDetailsDialog()
{
    stopWork();
}

void FilmDetailsDialog::stopWork()
{
    // Asks any running fetch and send to stop. Both done and the destructor call this, so closing
    // by any path ends the work.
    fetch_.request_stop();
    send_.request_stop();
}

void FilmDetailsDialog::done(int result)
{
    stopWork();
    // Stored before QDialog::done, while size() is still the dialog's current size.
    SizeThisRun() = size();
    if (!services_.stateFile.empty()) {
        QSettings(QString::fromStdString(services_.stateFile), QSettings::IniFormat).setValue(kSizeKey, size());
    }
    QDialog::done(result);
}

void FilmDetailsDialog::fetchDetails()
{
    // The page, then each file's size as it comes, from one thread: the checks start as soon as the page is read.
    fetch_ = RunInBackgroundReporting(
        this,
        [page = film_.detailPage, limits = services_.limits,
         sizeLimits = services_.sizeLimits](const std::stop_token& stop, const auto& report) {
            const std::string fetched = FetchPage(page, stop, limits);
            const DecodedText decoded = DecodedText::FromDecoder(fetched);
            std::vector<FilmField> fields = ReadFilmFields(decoded.text());
            std::vector<std::string> addresses = SplitFtpLinks(ExtractFtpLinks(decoded, stop));
            // Caps the list at kMaxFtpFiles before anything is reported, so the rows and the size
            // checks cover the same addresses.
            if (addresses.size() > kMaxFtpFiles) {
                addresses.resize(kMaxFtpFiles);
            }
            // addresses is copied, not moved, because CheckFtpSizes below still needs it. Each
            // SizeRead index refers to a position in this same list.
            report(Found(PageRead{std::move(fields), addresses}));
            CheckFtpSizes(
                addresses,
                [&report](std::size_t index, const FtpSize& size) {
                    report(Found(SizeRead{index, size}));
                },
                stop, sizeLimits);
            // The result is ignored by the empty callback below; only the reports and a thrown
            // error reach the dialog.
            return true;
        },
        [this](Found found) {
            if (auto* read = std::get_if<PageRead>(&found)) {
                showPage(std::move(read->fields), std::move(read->addresses));
            } else {
                const SizeRead& size = std::get<SizeRead>(found);
                showSize(size.index, size.size);
            }
        },
        [](bool) {},
        [this](const std::exception_ptr& error) {
            // Rows already shown by an earlier PageRead stay in the list; only the status line
            // changes.
            showStatus(QStringLiteral("获取影片详情失败：") + QString::fromStdString(ReasonOf(error)));
        });
}

void FilmDetailsDialog::showPage(std::vector<FilmField> fields, std::vector<std::string> addresses)
{
    fields_ = std::move(fields);
    addresses_ = std::move(addresses);
    if (!fields_.empty()) {
        fieldsView->setPlainText(FieldsText(fields_));
    }
    // Items are appended in address order, which makes row i stand for addresses_[i]. Every file
    // starts checked, with "…" until its size arrives.
    for (const std::string& address : addresses_) {
        const FtpFile file = DescribeFtpFile(address);
        auto* item = new QTreeWidgetItem(filesView);
        item->setText(NameColumn, DisplayText(file.name));
        item->setText(ServerColumn, DisplayText(file.server));
        item->setText(SizeColumn, QStringLiteral("…"));
        item->setToolTip(NameColumn, PlainToolTip(DisplayText(AsOneUri(address))));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(NameColumn, Qt::Checked);
    }
    filesView->resizeColumnToContents(ServerColumn);
    if (filesView->topLevelItemCount() > 0) {
        filesView->setCurrentItem(filesView->topLevelItem(0));
    }
    // An empty string clears the fetching notice once addresses exist.
    showStatus(addresses_.empty() ? QString::fromUtf8(status_text::kCopyNoAddressFound) : QString());
    emit fieldsRead();
}

void FilmDetailsDialog::showSize(std::size_t index, const FtpSize& size)
{
    QTreeWidgetItem* item = filesView->topLevelItem(static_cast<int>(index));
    // topLevelItem returns null for an index past the last row, so a size for a row that does not
    // exist is dropped.
    if (item == nullptr) {
        return;
    }
    // Without a byte count, the size cell shows the failure reason in Chinese instead.
    item->setText(SizeColumn, size.bytes ? QString::fromStdString(DescribeFileSize(*size.bytes))
                                         : QStringLiteral("无法访问：") +
                                               QString::fromStdString(FtpSizeFailureChinese(size.failure)));
    filesView->resizeColumnToContents(SizeColumn);
}

void FilmDetailsDialog::showStatus(const QString& text)
{
    ShowPlainText(statusLabel, text);
}

std::vector<std::string> FilmDetailsDialog::checkedAddresses() const
{
    std::vector<std::string> checked;
    for (int row = 0; row < filesView->topLevelItemCount(); ++row) {
        if (filesView->topLevelItem(row)->checkState(NameColumn) == Qt::Checked) {
            // at() relies on the row↔address pairing made in showPage. The result keeps the list's
            // order.
            checked.push_back(addresses_.at(static_cast<std::size_t>(row)));
        }
    }
    return checked;
}

void FilmDetailsDialog::checkAll()
{
    for (int row = 0; row < filesView->topLevelItemCount(); ++row) {
        filesView->topLevelItem(row)->setCheckState(NameColumn, Qt::Checked);
    }
}

void FilmDetailsDialog::copyChecked()
{
    if (addresses_.empty()) {
        showStatus(QString::fromUtf8(status_text::kCopyNoAddressFound));
        return;
    }
    const std::vector<std::string> checked = checkedAddresses();
    if (checked.empty()) {
        showStatus(QString::fromUtf8(kNoneChecked));
        return;
    }
    // The popup's clipboard text: each address one URI, each line ended by CR LF.
    std::string text;
    for (const std::string& address : checked) {
        // AsOneUri makes each address one URI. The lines end in CR LF, including the last one.
        text += AsOneUri(address) + "\r\n";
    }
    // With no copyText service nothing reaches the clipboard, yet the status still says the copy
    // is done.
    if (services_.copyText) {
        services_.copyText(text);
    }
    showStatus(QString::fromUtf8(status_text::kCopyDone));
    // The GID list is empty and the last value is false, which tells this copy apart from a send.
    emit handedOff({film_.detailPage, checked, {}, false});
}

void FilmDetailsDialog::sendChecked()
{
    // The disabled button marks a send or a confirmation as still under way, so a second request
    // through this path is ignored.
    if (!btnSend->isEnabled()) {
        return;  // a send is under way
    }
    if (addresses_.empty()) {
        showStatus(QString::fromUtf8(status_text::kCopyNoAddressFound));
        return;
    }
    std::vector<std::string> checked = checkedAddresses();
    if (checked.empty()) {
        showStatus(QString::fromUtf8(kNoneChecked));
        return;
    }
    // Disabled before the question is asked, so the button cannot start a second confirmation
    // while the first is still open.
    btnSend->setEnabled(false);
    if (!services_.confirmSend) {
        startSend(std::move(checked));
        return;
    }
    // The QPointer turns null if the dialog is destroyed before the answer, and the callback then
    // does nothing. checked is copied in, and mutable lets it be moved out.
    services_.confirmSend(this, [dialog = QPointer<FilmDetailsDialog>(this), checked](bool go) mutable {
        if (dialog.isNull()) {
            return;  // closed while the question was open
        }
        if (go) {
            dialog->startSend(std::move(checked));
        } else {
            // A refusal only re-enables the button; the checks stay as they were.
            dialog->btnSend->setEnabled(true);
        }
    });
}

void FilmDetailsDialog::startSend(std::vector<std::string> checked)
{
    showStatus(QString::fromUtf8(kSending));
    send_ = RunInBackground(
        this,
        [aria2 = services_.aria2, access = services_.aria2Access, title = film_.title,
         checked = std::move(checked)](const std::stop_token& stop) {
            SendOutcome outcome;
            try {
                // The program's own aria2 when there is one (it may have to be started); what aria2 already
                // has is skipped, as a send from the grid does.
                const Aria2Endpoint endpoint = access ? access->endpoint(stop) : aria2;
                const std::vector<SentAddress> sent = Aria2SendNew(endpoint, checked, stop);
                // Each sent address is tallied under the film's title, one copy per address.
                const SendTally tally = TallySend(sent, std::vector<std::string>(sent.size(), title));
                for (const DownloadRecord& taken : tally.taken) {
                    outcome.addresses.push_back(taken.address);
                    outcome.gids.push_back(taken.gid);
                }
                if (access && !tally.taken.empty()) {
                    // Only the addresses aria2 took are recorded, and only when the program's own
                    // aria2 access exists.
                    access->records().add(tally.taken);
                }
                outcome.text = tally.statusText();
            } catch (const Cancelled&) {
                // Letting the cancellation escape means no outcome is produced for a dialog that
                // is closing.
                throw;  // closed: nobody is looking
            } catch (const Aria2Error& error) {
                // aria2's own errors are shown as their reason alone; other failures are wrapped
                // in the send-failed wording below.
                outcome.text = FailureReason(error).value_or(status_text::kInternalError);
            } catch (const std::exception& error) {
                outcome.text = status_text::SendFailed(FailureReason(error).value_or(status_text::kInternalError));
            }
            return outcome;
        },
        [this](const SendOutcome& outcome) {
            showStatus(QString::fromStdString(outcome.text));
            btnSend->setEnabled(true);
            // What aria2 took counts as sent even when a later address failed, so a resend is recognised.
            if (!outcome.addresses.empty()) {
                emit handedOff({film_.detailPage, outcome.addresses, outcome.gids, true});
            }
        },
        [this](const std::exception_ptr& error) {
            // Reached for errors that escape the worker; the button is re-enabled here too, so a
            // failed send does not leave it disabled.
            showStatus(QString::fromStdString(status_text::SendFailed(ReasonOf(error))));
            btnSend->setEnabled(true);
        });
}

bool FilmDetailsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses and shortcut overrides on the file list are examined; everything else goes
    // the usual way.
    if (watched != filesView || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
        return QDialog::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Space toggles only without modifiers, so Shift+Space and the like keep the tree's default
    // handling.
    const bool space = key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
    const bool checkAllKeys = key->matches(QKeySequence::SelectAll);
    const bool copyKeys = key->matches(QKeySequence::Copy);
    if (!space && !checkAllKeys && !copyKeys) {
        return QDialog::eventFilter(watched, event);
    }
    // Accepting the override stops the dialog's Ctrl+A and Ctrl+C shortcuts from taking the key,
    // which then comes back as a KeyPress handled below. Actions therefore fire once, on the
    // KeyPress.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // the list's own keys, not the dialog's shortcuts
        return true;
    }
    if (space) {
        if (QTreeWidgetItem* item = filesView->currentItem()) {
            item->setCheckState(NameColumn, item->checkState(NameColumn) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    } else if (checkAllKeys) {
        checkAll();
    } else {
        copyChecked();
    }
    // Handled keys never reach the tree, so Space does not also run the tree's own key handling.
    return true;
}

}  // namespace quenlix
