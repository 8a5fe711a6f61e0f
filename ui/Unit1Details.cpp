// The window's way into a film's details: Enter or a double-click on a film, and the popup's first item.
#include <QEvent>
#include <QKeyEvent>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "jobs/StatusTexts.h"
#include "ui/FilmDetailsDialog.h"
#include "ui/FilmGrid.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/WindowState.h"

namespace quenlix {

namespace {

constexpr int kTitleColumn = 0;
constexpr int kIntroColumn = 2;

// Enter or Return pressed in the watched widget itself (no modifier) runs pressed, and goes no further.
class EnterKeyFilter : public QObject {
public:
    EnterKeyFilter(QWidget* watched, std::function<void()> pressed) : QObject(watched), pressed_(std::move(pressed))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                pressed_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> pressed_;
};

}  // namespace

void TForm1::connectFilmDetails()
{
    connect(mniDetails, &QAction::triggered, this, &TForm1::mniDetailsClick);
    connect(NextGrid1, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { openFilmDetails(index.row()); });
    // The grid's own key presses only: Enter typed elsewhere (the search box) keeps its meaning.
    new EnterKeyFilter(NextGrid1, [this] { openFilmDetails(NextGrid1->currentIndex().row()); });
}

std::string TForm1::dialogStateFile() const
{
    // Beside the settings file, so another profile (--config) keeps sizes of its own.
    return Utf8(WindowStateFile(Q(settings_->file())));
}

void TForm1::mniDetailsClick()
{
    openFilmDetails(NextGrid1->selectedRowIndex());
}

void TForm1::openFilmDetails(int row)
{
    startupNotice_.clear();
    if (row < 0 || row >= NextGrid1->rowCount()) {
        showStatus(Q(status_text::kCopyNoRowSelected));
        return;
    }
    FilmDetailsFilm film{Utf8(NextGrid1->text(row, kTitleColumn)), Utf8(NextGrid1->text(row, kIntroColumn)),
                         detailPagesOf({row}).front()};
    const std::string detailPage = film.detailPage;
    const QString title = NextGrid1->text(row, kTitleColumn);
    auto* dialog = new FilmDetailsDialog(std::move(film), filmDetailsServices(detailPage, title), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &FilmDetailsDialog::fieldsRead, this, [this, dialog, detailPage] {
        if (library_ && !detailPage.empty() && !dialog->fields().empty()) {
            std::vector<std::pair<std::string, std::string>> fields;
            for (const FilmField& field : dialog->fields()) {
                fields.emplace_back(field.label, field.value);
            }
            library_->recordDetails(detailPage, std::move(fields));  // queued for the library's writer
        }
    });
    // Kept and marked as a copy or send from the grid is.
    connect(dialog, &FilmDetailsDialog::handedOff, this, [this](const FilmHandOff& film) {
        if (!film.detailPage.empty()) {
            recordHandOffs({film});
        }
        followSentDownloads({film});
    });
    dialog->show();
}

FilmDetailsServices TForm1::filmDetailsServices(const std::string& detailPage, const QString& title)
{
    FilmDetailsServices services;
    services.limits = host_.settings().limits;
    services.aria2 = {settings_->current()->aria2Rpc, settings_->current()->aria2Secret};
    services.aria2Access = host_.settings().aria2;
    services.copyText = [this](const std::string& text) { bridge_.setClipboardText(text); };
    services.stateFile = dialogStateFile();
    // The same question before a resend as the grid asks. The dialog is the window's child: it cannot outlive it.
    services.confirmSend = [this, detailPage, title](QWidget* asker, std::function<void(bool)> answer) {
        confirmResend(asker, {detailPage}, {title}, std::move(answer));
    };
    return services;
}

}  // namespace quenlix
