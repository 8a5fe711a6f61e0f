// Typing in the category box: the typed text is completed inline to the first item it begins (the completed
// part selected, so the next key replaces it) and that item becomes the selected one. The box asks for a load
// once, when the typing pauses or Enter is pressed, never for each key. An input method's committed text counts
// as typed, its composing text does not.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QComboBox;

namespace quenlix {

class CategoryCompleter : public QObject {
    Q_OBJECT
public:
    // How long the typing must rest before the typed category loads.
    static constexpr std::chrono::milliseconds kTypingPause{500};

    explicit CategoryCompleter(QComboBox* box);

    // Drops a load the typing asked for that has not started yet (a pick from the list or Esc came first).
    void cancelPending();
    bool isPending() const { return pause_.isActive(); }

signals:
    void typed();  // load what the box names now

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void complete(const QString& text);
    void finishTyping();

    QComboBox* box_;
    QTimer pause_;
    bool deleting_ = false;  // the key being handled takes text away: completing would put it straight back
};

}  // namespace quenlix
