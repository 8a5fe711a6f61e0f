// The settings dialog: the film site's root and how Quenlix reaches aria2: its own aria2c downloading into a
// folder, or one the user runs, at an address with a secret. 确定 saves them through the settings
// store, and whatever reads the store next sees them; 取消 changes nothing.
#pragma once

#include <QDialog>

#include <memory>
#include <stop_token>
#include <string>

#include "settings/SettingsStore.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quenlix {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Opens on what the store gives for editing; when the file could not be read at start, says why.
    explicit SettingsDialog(std::shared_ptr<SettingsStore> store, QWidget* parent = nullptr);

    // The settings in use (the saved ones once the dialog was accepted).
    Settings settings() const { return *store_->current(); }

    ~SettingsDialog() override;

    // Checks the fields and saves them; stays open with the reason when it cannot.
    void accept() override;
    // Closing the dialog, however it closes, abandons a connection test that is still running.
    void done(int result) override;

    QLineEdit* edtRoot;
    QRadioButton* rbManaged;   // Quenlix starts its own aria2c
    QRadioButton* rbExternal;  // an aria2 the user runs
    QLineEdit* edtDir;         // managed: where files go; empty for the desktop's download folder
    QPushButton* btnBrowse;
    QLineEdit* edtRpc;
    QLineEdit* edtSecret;  // shown as a password
    QPushButton* btnTest;
    QLabel* lblTest;     // aria2's version, or why it could not be reached
    QLabel* lblProblem;  // which line of the file could not be read at start; hidden when none
    QLabel* lblError;    // why 确定 did not save
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    QLayout* aria2Fields();
    // The fields of the mode not chosen are shown but not editable.
    void showMode();
    void browseFolder();
    void testConnection();
    void showTestResult(const QString& text);

    // The running test's stop; its connection ends when the dialog closes.
    std::stop_source testStop_;
    bool testing_ = false;

    std::shared_ptr<SettingsStore> store_;
    Settings editing_;  // the values the dialog opened on; the keys it does not show stay as they are
};

}  // namespace quenlix
