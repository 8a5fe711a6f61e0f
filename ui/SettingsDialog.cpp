/*
 * Builds a dialog that edits the site root and the aria2 mode, folder, address and secret,
 * starting from the store's editing copy. Radio buttons decide which fields can be edited. A
 * connection test runs in the background and is stopped when the dialog closes. Accepting checks
 * every field, writes the checked values into a copy of the opening settings and saves that copy
 * through the store; if a step fails, the dialog stays open and shows why.
 */
#include "ui/SettingsDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

#include "aria2/Aria2Rpc.h"
#include "jobs/FailureReason.h"
#include "jobs/SettingsTexts.h"
#include "jobs/StatusTexts.h"
#include "ui/BackgroundWork.h"
#include "ui/PlainText.h"
#include "ui/QtText.h"

namespace quenlix {

namespace {

// Why a connection test gave no version.
QString TestFailureText(const std::exception_ptr& error)
{
    // The stored exception is thrown again so that its type picks the text shown.
    try {
        std::rethrow_exception(error);
    } catch (const WorkNotStarted&) {
        return Q(status_text::kJobNotStarted);
    } catch (const Aria2Error& failure) {
        return Q(Aria2Reason(failure));
    } catch (...) {
        // Any other failure gets the generic cannot-connect text.
        return Q("无法连接到 aria2");
    }
}

// Its texts go through ShowPlainText: aria2's answers are outside text.
QLabel* PlainLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(Q(name));
    label->setWordWrap(true);
    return label;
}

}  // namespace

SettingsDialog::SettingsDialog(std::shared_ptr<SettingsStore> store, QWidget* parent)
    : QDialog(parent),
      store_(std::move(store)),
      editing_(store_->forEditing())
{
    setObjectName(Q("SettingsDialog"));
    setWindowTitle(Q("设置"));
    edtRoot = new QLineEdit(Q(editing_.siteRoot), this);
    edtRoot->setObjectName(Q("edtRoot"));
    edtRoot->setPlaceholderText(Q("http://127.0.0.1:8936"));
    lblProblem = PlainLabel(this, "lblProblem");
    lblError = PlainLabel(this, "lblError");
    if (const std::optional<SettingsProblem> problem = store_->problem()) {
        const std::string& file = store_->file();
        // The backup's name is the settings file's last path part plus ".bak": "/a/b/q.ini" gives
        // "q.ini.bak". If there is no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole
        // name is used.
        const std::string backup = file.substr(file.rfind('/') + 1) + ".bak";
        ShowPlainText(lblProblem, Q(settings_text::ProblemInDialog(*problem, backup)));
    } else {
        lblProblem->hide();
    }

    auto* form = new QFormLayout;
    form->addRow(Q(settings_text::KeyName(SettingKey::SiteRoot)), edtRoot);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = buttons->button(QDialogButtonBox::Ok);
    btnOk->setText(Q("确定"));
    btnOk->setObjectName(Q("btnOk"));
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setText(Q("取消"));
    btnCancel->setObjectName(Q("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProblem);
    layout->addLayout(form);
    layout->addLayout(aria2Fields());
    layout->addWidget(lblError);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    // OK goes to the overridden accept(), which checks the fields and saves before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    edtRoot->setAccessibleName(Q(settings_text::KeyName(SettingKey::SiteRoot)));
}

QLayout* SettingsDialog::aria2Fields()
{
    rbManaged = new QRadioButton(Q("由 Quenlix 启动 aria2"), this);
    rbManaged->setObjectName(Q("rbManaged"));
    rbExternal = new QRadioButton(Q("使用已运行的 aria2"), this);
    rbExternal->setObjectName(Q("rbExternal"));
    auto* modes = new QButtonGroup(this);
    modes->addButton(rbManaged);
    modes->addButton(rbExternal);
    (editing_.aria2Managed() ? rbManaged : rbExternal)->setChecked(true);
    edtDir = new QLineEdit(Q(editing_.aria2Dir), this);
    edtDir->setObjectName(Q("edtDir"));
    edtDir->setPlaceholderText(Q("系统的下载文件夹"));
    btnBrowse = new QPushButton(Q("浏览…"), this);
    btnBrowse->setObjectName(Q("btnBrowse"));
    edtRpc = new QLineEdit(Q(editing_.aria2Rpc), this);
    edtRpc->setObjectName(Q("edtRpc"));
    edtRpc->setPlaceholderText(Q(kDefaultAria2Rpc));
    edtSecret = new QLineEdit(Q(editing_.aria2Secret), this);
    edtSecret->setObjectName(Q("edtSecret"));
    edtSecret->setEchoMode(QLineEdit::Password);
    btnTest = new QPushButton(Q("测试连接"), this);
    btnTest->setObjectName(Q("btnTest"));
    lblTest = PlainLabel(this, "lblTest");
    // Which aria2 the program uses, and a managed one's folder, are chosen when it starts; a running aria2's
    // address and secret count from the next send on.
    auto* later = PlainLabel(this, "lblLater");
    later->setText(Q("启动方式与下载文件夹在下次启动 Quenlix 时生效"));

    auto* folder = new QHBoxLayout;
    folder->addWidget(edtDir, 1);
    folder->addWidget(btnBrowse);
    auto* form = new QFormLayout;
    form->addRow(rbManaged);
    form->addRow(Q(settings_text::KeyName(SettingKey::Aria2Dir)), folder);
    form->addRow(rbExternal);
    form->addRow(Q(settings_text::KeyName(SettingKey::Aria2Rpc)), edtRpc);
    form->addRow(Q(settings_text::KeyName(SettingKey::Aria2Secret)), edtSecret);
    form->addRow(btnTest, lblTest);
    form->addRow(later);

    connect(rbManaged, &QRadioButton::toggled, this, &SettingsDialog::showMode);
    connect(btnBrowse, &QPushButton::clicked, this, &SettingsDialog::browseFolder);
    connect(btnTest, &QPushButton::clicked, this, &SettingsDialog::testConnection);
    edtDir->setAccessibleName(Q(settings_text::KeyName(SettingKey::Aria2Dir)));
    edtRpc->setAccessibleName(Q(settings_text::KeyName(SettingKey::Aria2Rpc)));
    edtSecret->setAccessibleName(Q(settings_text::KeyName(SettingKey::Aria2Secret)));
    // The radio button was checked before the toggled signal was connected, so the first enabled
    // state has to be applied here.
    showMode();
    return form;
}

void SettingsDialog::showMode()
{
    const bool managed = rbManaged->isChecked();
    // The folder field and its browse button can only be edited in managed mode.
    for (QWidget* field : {static_cast<QWidget*>(edtDir), static_cast<QWidget*>(btnBrowse)}) {
        field->setEnabled(managed);
    }
    edtRpc->setEnabled(!managed);
    edtSecret->setEnabled(!managed);
    // The test button also stays off while a test is running, so a second click cannot start
    // another.
    btnTest->setEnabled(!managed && !testing_);
}

void SettingsDialog::browseFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, Q("选择下载文件夹"), edtDir->text());
    // A cancelled folder chooser returns an empty string, and in that case the typed folder is
    // kept.
    if (!chosen.isEmpty()) {
        edtDir->setText(chosen);
    }
}

SettingsDialog::~SettingsDialog()
{
    // Asks the running test to stop so it does not outlive the dialog.
    testStop_.request_stop();
}

void SettingsDialog::done(int result)
{
    // Stopping the test and clearing testing_ before closing lets showMode turn the test button
    // back on.
    testStop_.request_stop();
    testing_ = false;
    showMode();
    QDialog::done(result);
}

void SettingsDialog::testConnection()
{
    // Tests only run in external mode, because a managed aria2 has no address to test here.
    if (testing_ || !rbExternal->isChecked()) {
        return;  // one test at a time: each holds a connection until aria2 answers or the time runs out
    }
    // The address and secret are read from the fields now and captured by value, so the background
    // work never touches the widgets.
    const Aria2Endpoint endpoint{Utf8(edtRpc->text().trimmed()), Utf8(edtSecret->text())};
    testing_ = true;
    btnTest->setEnabled(false);
    ShowPlainText(lblTest, Q("正在连接 aria2……"));
    // aria2 may take up to its time limit to answer: the window goes on meanwhile, and the answer of a test the
    // dialog abandoned (done) or of a dialog that has gone is dropped.
    testStop_ = RunInBackground(
        this, [endpoint](std::stop_token stop) { return Aria2GetVersion(endpoint, stop); },
        [this](const Aria2Reply& version) {
            // When aria2 reports that the secret is hidden, a fixed text is shown in place of a
            // version.
            showTestResult(version.secretHidden ? Q(kAria2SecretHidden) : Q("aria2 版本 ") + Q(version.text));
        },
        [this](const std::exception_ptr& error) { showTestResult(TestFailureText(error)); });
}

void SettingsDialog::showTestResult(const QString& text)
{
    ShowPlainText(lblTest, text);
    testing_ = false;
    showMode();
}

void SettingsDialog::accept()
{
    // Starting from editing_ keeps the keys the dialog does not show as they were.
    Settings changed = editing_;
    const struct {
        SettingKey key;
        QString text;
    } fields[] = {
        {SettingKey::SiteRoot, edtRoot->text().trimmed()},
        {SettingKey::Aria2Rpc, edtRpc->text().trimmed()},
        {SettingKey::Aria2Secret, edtSecret->text()},
        {SettingKey::Aria2Mode, rbManaged->isChecked() ? Q("managed") : Q("external")},
        {SettingKey::Aria2Dir, edtDir->text().trimmed()},
    };
    // The fields are checked in the order listed; the first value refused shows its reason and
    // stops, and nothing is saved.
    for (const auto& field : fields) {
        const std::optional<std::string> value = CheckedSetting(field.key, field.text.toStdString());
        if (!value) {
            ShowPlainText(lblError, Q(settings_text::ValueRefused(field.key)));
            return;
        }
        // InfoOf gives the member of Settings that the key maps to, and the checked value is
        // stored there.
        changed.*InfoOf(field.key).field = *value;
    }
    // Without a settings file location there is nowhere to save, so the dialog stays open.
    if (store_->file().empty()) {
        ShowPlainText(lblError, Q("无法保存设置：找不到设置文件的位置"));
        return;
    }
    try {
        store_->save(changed);
    } catch (const SettingsSaveError& error) {
        ShowPlainText(lblError, Q(settings_text::SaveRefused(error)));
        return;
    }
    // The dialog closes only after the save has succeeded.
    QDialog::accept();
}

}  // namespace quenlix
