#include "ui/OfflineNotice.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "ui/QtText.h"

namespace quenlix {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* accessibleName,
                        const QRect& geometry)
{
    auto* button = new QPushButton(Q(text), parent);
    button->setObjectName(Q(name));
    button->setAccessibleName(Q(accessibleName));
    button->setGeometry(geometry);
    button->setAutoDefault(true);  // Enter presses the focused button
    return button;
}

}  // namespace

OfflineNotice::OfflineNotice(QWidget* parent)
    : QGroupBox(parent),
      Memo2(new QPlainTextEdit(this)),
      Button2(MakeButton(this, "Button2", "退出", "退出", QRect(488, 216, 89, 25))),
      Button3(MakeButton(this, "Button3", "重试", "重试", QRect(391, 216, 89, 25))),
      retryFocus_(parent != nullptr ? parent->window() : this)
{
    setAutoFillBackground(true);  // hides what lies under it
    Memo2->setObjectName(Q("Memo2"));
    Memo2->setAccessibleName(Q("没有网络的说明"));
    Memo2->setGeometry(72, 96, 505, 97);
    Memo2->setReadOnly(true);
    Memo2->setTabChangesFocus(true);
    QPalette memoPalette = Memo2->palette();
    memoPalette.setColor(QPalette::Text, Qt::red);
    Memo2->setPalette(memoPalette);
    // Its font and text are set when the notice is first shown (fillText): online they are never seen, and
    // laying out a large bold font is a good part of what starting costs.
    Button2->setDefault(true);  // and it has the focus when the notice shows
    QWidget::setTabOrder(Memo2, Button3);
    QWidget::setTabOrder(Button3, Button2);
}

void OfflineNotice::setCoveredControls(QList<QWidget*> controls)
{
    controls_ = std::move(controls);
}

void OfflineNotice::showNotice(bool on)
{
    const bool retried = !Button3->isEnabled();  // a 重试 probe has ended
    const bool focusInNotice = isAncestorOf(window()->focusWidget());
    if (on) {
        fillText();
    }
    Button3->setEnabled(true);
    setVisible(on);
    coverControls(on);
    if (retried) {
        retryFocus_.enabled();  // still offline: back to 重试; online there is nothing left to give back
    }
    if (on && !retried) {
        Button2->setFocus();
    } else if (!on && focusInNotice && !controls_.isEmpty()) {
        controls_.first()->setFocus();
    }
}

void OfflineNotice::retrying()
{
    retryFocus_.disabling([this] { Button3->setEnabled(false); });
    setDetails(Q("正在重试……"));
}

void OfflineNotice::setDetails(const QString& details)
{
    details_ = details;
    if (!Memo2->toPlainText().isEmpty()) {
        fillText();
    }
}

void OfflineNotice::fillText()
{
    const QString text = Q("\n\n　 本程序依靠网络支持，您目前没有接入网络，非常遗憾，请检查后再试！！");
    if (!Memo2->toPlainText().isEmpty()) {
        Memo2->setPlainText(details_.isEmpty() ? text : text + Q("\n　 ") + details_);
        return;
    }
    QFont memoFont;
    memoFont.setFamilies(QStringList{Q("微软雅黑")} + font().families());
    memoFont.setPixelSize(14);
    memoFont.setBold(true);
    Memo2->setFont(memoFont);
    Memo2->setPlainText(details_.isEmpty() ? text : text + Q("\n　 ") + details_);
}

void OfflineNotice::coverControls(bool covered)
{
    if (covered) {
        if (!coveredFocus_.isEmpty()) {
            return;
        }
        for (QWidget* control : controls_) {
            QList<QWidget*> widgets = control->findChildren<QWidget*>();
            widgets.prepend(control);
            for (QWidget* widget : widgets) {
                coveredFocus_.append({widget, widget->focusPolicy()});
            }
        }
        for (const CoveredFocus& entry : coveredFocus_) {
            entry.widget->setFocusPolicy(Qt::NoFocus);
        }
        if (QWidget* focus = window()->focusWidget(); focus != nullptr && !isAncestorOf(focus)) {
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

}  // namespace quenlix
