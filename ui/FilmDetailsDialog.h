// A film's details before downloading: the detail page's labelled fields, and its files with their sizes, each
// with a check box, so only the chosen files are copied or sent to aria2.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "aria2/Aria2Access.h"
#include "aria2/Aria2Rpc.h"
#include "jobs/WindowSurface.h"
#include "site/Fetch.h"
#include "site/FilmFields.h"
#include "site/FtpSizes.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace quenlix {

// The film as the grid shows it.
struct FilmDetailsFilm {
    std::string title;
    std::string intro;
    std::string detailPage;  // its detail page address
};

// What the dialog works with besides the film.
struct FilmDetailsServices {
    FetchLimits limits;        // for the detail page, as copying uses
    FtpSizeLimits sizeLimits;  // for each file's size
    Aria2Endpoint aria2;       // where 发送所选到 aria2 sends when there is no aria2Access
    // The program's aria2 (started by it, or the one the settings name) and its download records, so that the
    // downloads window follows what the dialog sends. Unset: aria2 above, nothing recorded.
    std::shared_ptr<Aria2Access> aria2Access;
    // Puts text on the clipboard (the window's own way of doing it).
    std::function<void(const std::string& text)> copyText;
    // An ini file the dialog's size is kept in between runs; empty keeps it for this run only.
    std::string stateFile;
    // Asked before each send, with the dialog as the parent of any question; answer(true) goes ahead. It may
    // answer later (after a question) or never. Unset: every send goes ahead.
    std::function<void(QWidget* asker, std::function<void(bool go)> answer)> confirmSend;
};

class FilmDetailsDialog : public QDialog {
    Q_OBJECT
public:
    // Starts fetching the detail page at once, off the window thread.
    FilmDetailsDialog(FilmDetailsFilm film, FilmDetailsServices services, QWidget* parent = nullptr);
    ~FilmDetailsDialog() override;  // stops the fetch, the size checks and a send; what they find is dropped
    FilmDetailsDialog(const FilmDetailsDialog&) = delete;
    FilmDetailsDialog& operator=(const FilmDetailsDialog&) = delete;

    // The page's fields once it came (for the film library to keep); empty before, or for a page without any.
    const std::vector<FilmField>& fields() const { return fields_; }
    // The addresses of the checked rows, in page order.
    std::vector<std::string> checkedAddresses() const;

    void copyChecked();
    void sendChecked();
    void checkAll();

    QPlainTextEdit* fieldsView;  // the fields as plain text, or the grid's title and intro
    QTreeWidget* filesView;      // one row a file: name (with its check box), server, size
    QLabel* statusLabel;
    QPushButton* btnCopy;
    QPushButton* btnSend;

signals:
    // The page came and fields() holds what it carries (possibly nothing).
    void fieldsRead();
    // Checked addresses went to the clipboard, or to aria2 (then with the GIDs of those it took).
    void handedOff(const quenlix::FilmHandOff& film);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void fetchDetails();
    void startSend(std::vector<std::string> checked);
    void showPage(std::vector<FilmField> fields, std::vector<std::string> addresses);
    void showSize(std::size_t index, const FtpSize& size);
    void showStatus(const QString& text);
    void stopWork();

    FilmDetailsFilm film_;
    FilmDetailsServices services_;
    std::vector<FilmField> fields_;
    std::vector<std::string> addresses_;
    // The work off the window thread: it holds copies of what it needs, never the dialog.
    std::stop_source fetch_;  // the page and the sizes of its files
    std::stop_source send_;
};

}  // namespace quenlix
