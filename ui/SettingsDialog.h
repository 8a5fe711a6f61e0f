// The settings dialog: the film site's root, aria2's address and its secret. 确定 saves them to the settings
// file; 取消 changes nothing.
#pragma once

#include <QDialog>

#include <stop_token>
#include <string>

#include "startup/Settings.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quenlix {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // current: the settings in use; file: where 确定 saves them.
    SettingsDialog(Settings current, std::string file, QWidget* parent = nullptr);

    // The settings as saved (valid once the dialog was accepted).
    const Settings& settings() const { return settings_; }

    ~SettingsDialog() override;

    // Checks the fields and saves them; stays open with the reason when it cannot.
    void accept() override;
    // Closing the dialog, however it closes, abandons a connection test that is still running.
    void done(int result) override;

    QLineEdit* edtRoot;
    QLineEdit* edtRpc;
    QLineEdit* edtSecret;  // shown as a password
    QPushButton* btnTest;
    QLabel* lblTest;   // aria2's version, or why it could not be reached
    QLabel* lblError;  // why 确定 did not save
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void testConnection();
    void showTestResult(const QString& text);

    // The running test's stop; its connection ends when the dialog closes.
    std::stop_source testStop_;

    Settings settings_;
    std::string file_;
};

}  // namespace quenlix
