#include "ui/SettingsDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "aria2/Aria2Rpc.h"
#include "jobs/FailureReason.h"
#include "ui/PlainText.h"

namespace quenlix {

namespace {

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}
QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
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

SettingsDialog::SettingsDialog(Settings current, std::string file, QWidget* parent)
    : QDialog(parent),
      settings_(std::move(current)),
      file_(std::move(file))
{
    setObjectName(Q("SettingsDialog"));
    setWindowTitle(Q("设置"));
    edtRoot = new QLineEdit(Q(settings_.siteRoot), this);
    edtRoot->setObjectName(Q("edtRoot"));
    edtRoot->setPlaceholderText(Q("http://127.0.0.1:8936"));
    edtRpc = new QLineEdit(Q(settings_.aria2Rpc), this);
    edtRpc->setObjectName(Q("edtRpc"));
    edtRpc->setPlaceholderText(Q(kDefaultAria2Rpc));
    edtSecret = new QLineEdit(Q(settings_.aria2Secret), this);
    edtSecret->setObjectName(Q("edtSecret"));
    edtSecret->setEchoMode(QLineEdit::Password);
    btnTest = new QPushButton(Q("测试连接"), this);
    btnTest->setObjectName(Q("btnTest"));
    lblTest = PlainLabel(this, "lblTest");
    lblError = PlainLabel(this, "lblError");

    auto* form = new QFormLayout;
    form->addRow(Q("网站地址"), edtRoot);
    form->addRow(Q("aria2 地址"), edtRpc);
    form->addRow(Q("aria2 密钥"), edtSecret);
    form->addRow(btnTest, lblTest);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = buttons->button(QDialogButtonBox::Ok);
    btnOk->setText(Q("确定"));
    btnOk->setObjectName(Q("btnOk"));
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setText(Q("取消"));
    btnCancel->setObjectName(Q("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblError);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    connect(btnTest, &QPushButton::clicked, this, &SettingsDialog::testConnection);

    edtRoot->setAccessibleName(Q("网站地址"));
    edtRpc->setAccessibleName(Q("aria2 地址"));
    edtSecret->setAccessibleName(Q("aria2 密钥"));
}

SettingsDialog::~SettingsDialog()
{
    testStop_.request_stop();
}

void SettingsDialog::done(int result)
{
    testStop_.request_stop();
    btnTest->setEnabled(true);
    QDialog::done(result);
}

void SettingsDialog::testConnection()
{
    if (!btnTest->isEnabled()) {
        return;  // one test at a time: each holds a connection until aria2 answers or the time runs out
    }
    const Aria2Endpoint endpoint{edtRpc->text().trimmed().toStdString(), edtSecret->text().toStdString()};
    testStop_ = std::stop_source();
    const std::stop_token stop = testStop_.get_token();
    QPointer<SettingsDialog> self(this);
    btnTest->setEnabled(false);
    ShowPlainText(lblTest, Q("正在连接 aria2……"));
    // aria2 may take up to its time limit to answer: the window goes on meanwhile, and an answer for a dialog
    // that has gone, or a test it abandoned, is dropped.
    try {
        std::thread([self, endpoint, stop] {
            QString text;
            try {
                const Aria2Reply version = Aria2GetVersion(endpoint, stop);
                text = version.secretHidden ? Q(kAria2SecretHidden) : Q("aria2 版本 ") + Q(version.text);
            } catch (const Aria2Error& error) {
                text = Q(Aria2Reason(error));
            } catch (const std::exception&) {
                text = Q("无法连接到 aria2");
            }
            if (stop.stop_requested()) {
                return;
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, text, stop] {
                if (self && !stop.stop_requested()) {
                    self->showTestResult(text);
                }
            });
        }).detach();
    } catch (const std::system_error&) {
        showTestResult(Q("系统资源不足，无法开始任务"));
    }
}

void SettingsDialog::showTestResult(const QString& text)
{
    ShowPlainText(lblTest, text);
    btnTest->setEnabled(true);
}

void SettingsDialog::accept()
{
    const std::optional<std::string> root = CheckedSiteRoot(edtRoot->text().trimmed().toStdString());
    if (!root) {
        ShowPlainText(lblError, Q("网站地址须为 http://主机[:端口]，不带路径"));
        return;
    }
    const std::string rpc = edtRpc->text().trimmed().toStdString();
    if (!IsHttpAddress(rpc)) {
        ShowPlainText(lblError, Q("aria2 地址须为 http 地址，例如 ") + Q(kDefaultAria2Rpc));
        return;
    }
    if (file_.empty()) {
        ShowPlainText(lblError, Q("无法保存设置：找不到设置文件的位置"));
        return;
    }
    Settings changed = settings_;
    changed.siteRoot = *root;
    changed.aria2Rpc = rpc;
    changed.aria2Secret = edtSecret->text().toStdString();
    try {
        SaveSettings(file_, changed);
    } catch (const std::runtime_error& error) {
        ShowPlainText(lblError, Q(error.what()));
        return;
    }
    settings_ = std::move(changed);
    QDialog::accept();
}

}  // namespace quenlix
