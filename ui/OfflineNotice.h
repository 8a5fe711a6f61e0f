// The notice shown over the whole window while there is no network: why, 重试 and 退出. While it shows, the
// controls under it are out of the keyboard's reach as well; 退出 is the default button and takes the focus.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QPointer>

#include "ui/FocusKeeper.h"

class QPlainTextEdit;
class QPushButton;

namespace quenlix {

class OfflineNotice : public QGroupBox {
    Q_OBJECT
public:
    explicit OfflineNotice(QWidget* parent = nullptr);

    // The controls it covers; the first takes the focus when the notice goes while the focus was in it.
    void setCoveredControls(QList<QWidget*> controls);

    // Shows or hides the notice. A 重试 that found no network gives the focus back to 重试.
    void showNotice(bool on);
    // 重试 pressed: it stays off until the probe it started is over (showNotice).
    void retrying();
    // Lines shown under the notice's text: which address could not be reached and why, a settings problem.
    void setDetails(const QString& details);
    // Takes the covered controls out of the keyboard's reach, or gives it back.
    void coverControls(bool covered);

    QPlainTextEdit* const Memo2;
    QPushButton* const Button2;  // 退出
    QPushButton* const Button3;  // 重试: the probe once more, left of 退出

private:
    void fillText();  // Memo2's font, once, and its text

    QString details_;

    struct CoveredFocus {
        QPointer<QWidget> widget;
        Qt::FocusPolicy policy;
    };
    QList<QWidget*> controls_;
    QList<CoveredFocus> coveredFocus_;  // focus policies of the controls under the notice
    FocusKeeper retryFocus_;
};

}  // namespace quenlix
