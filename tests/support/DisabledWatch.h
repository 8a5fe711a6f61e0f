// Remembers whether a widget was disabled at any moment, however briefly.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace quenlix::test {

class DisabledWatch : public QObject {
public:
    explicit DisabledWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget*>(watched)->isEnabled()) {
            seen = true;
        }
        return false;
    }
};

}  // namespace quenlix::test
