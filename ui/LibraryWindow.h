// The film library's window: a search field that answers from the first character typed, the films found newest
// first with their date, where they were listed and their mark, and a filter for sent and not sent films.
// Non-modal and resizable; it only reads the library, and always off the window thread.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "library/FilmLibrary.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace quenlix {

class LibraryWindow : public QWidget {
    Q_OBJECT
public:
    explicit LibraryWindow(std::shared_ptr<library::FilmLibrary> library, QWidget* parent = nullptr);

    // Searches again with the field's text and the filter, as after a load, a copy or a send. The answer comes
    // later; an answer to an older search than the latest is dropped.
    void refresh();

    QLineEdit* searchField() const { return search_; }
    QComboBox* filterBox() const { return filter_; }
    QTableWidget* results() const { return table_; }
    QLabel* statusLabel() const { return status_; }
    // The detail page address of a row.
    QString linkOfRow(int row) const;
    // The mark's text of a film: "已发送 2026-12-12 21:03", "已复制 …", or empty.
    static QString MarkText(const library::FilmRecord& film);

signals:
    // A right click on the results: the detail page addresses of the selected rows, for the grid's own menu
    // (copy, send, open the film page).
    void rowMenuRequested(const QStringList& links, const QPoint& globalPos);

private:
    void showFilms(const std::vector<library::FilmRecord>& films);
    void showFailure();

    std::shared_ptr<library::FilmLibrary> library_;
    std::uint64_t searches_ = 0;  // the latest search asked; only its answer is shown
    QLineEdit* search_;
    QComboBox* filter_;
    QTableWidget* table_;
    QLabel* status_;
    std::vector<library::FilmRecord> shown_;
};

}  // namespace quenlix
