// The main window's page box and search (which listing a page turn, a typed page or a search loads), and
// addresses handed to the browser.
#include <QMenu>
#include <QTimer>

#include <optional>
#include <utility>

#include "ui/CategoryCompleter.h"
#include "ui/FilmGrid.h"
#include "ui/PageSpinner.h"
#include "jobs/StatusTexts.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"

namespace quenlix {

void TForm1::Edit2Change()
{
    // A search is paged whatever the lock on the categories says: searching is never locked.
    if (searchPaging_.showsSearch()) {
        turnSearchPage();
        return;
    }
    if (refusedWhileLocked()) {
        showShownPage();  // the turn did not happen
        return;
    }
    startupNotice_.clear();
    listSelectedCategory(Utf8(Edit2->text()));
}

void TForm1::turnSearchPage()
{
    bool isNumber = false;
    const int page = Edit2->text().toInt(&isNumber);
    const std::optional<Data> record = isNumber ? searchPaging_.pageRecord(page) : std::nullopt;
    if (!record) {
        showShownPage();
        return;
    }
    startupNotice_.clear();
    startSearch(*record);
}

void TForm1::typedPageEntered()
{
    Edit2->setModified(false);
    bool isNumber = false;
    const int page = Edit2->text().toInt(&isNumber);
    const int count = UpDown1->maximum();
    if (!isNumber || page < 1 || page > count) {
        showShownPage();
        showStatus(Q("页码应在 1 到 %1 之间").arg(count));
        return;
    }
    Edit2Change();
}

void TForm1::btnSerachClick()
{
    startupNotice_.clear();
    if (edtSerach->text().isEmpty()) {
        return;
    }
    // A new search starts at its first page; a failure gives the page box back to the listing on screen.
    quietPageText_ = true;
    Edit2->setText(Q("1"));
    quietPageText_ = false;
    startSearch(SearchPaging::FirstPage(Utf8(edtSerach->text()), settings_->current()->siteRoot));
}

void TForm1::startSearch(const Data& record)
{
    searchPaging_.asked(record);
    host_.startSearch(record);
}

void TForm1::showPageCount()
{
    const int count = searchPaging_.showsSearch() ? searchPaging_.pageCount() : UpDown1->maximum();
    lblPageCount->setText(Q("共 %1 页").arg(count));
}

void TForm1::applyLockToControls(bool browsingOn)
{
    const bool open = categoryLock_ == CategoryLock::Open;
    const QString why = open                                      ? QString()
                        : categoryLock_ == CategoryLock::Checking ? Q(status_text::kVersionChecking)
                                                                  : Q(status_text::kCategoriesLocked);
    cbb1->setEnabled(browsingOn && open);
    cbb1->setToolTip(why);
    UpDown1->setEnabled(browsingOn && (open || searchPaging_.showsSearch()));
    UpDown1->setToolTip(searchPaging_.showsSearch() ? QString() : why);
}

void TForm1::giveBackShownListing()
{
    if (!shownRows_.restore(*NextGrid1)) {
        return;
    }
    NextGrid1->selectFirstRow();
    if (!shown_.any || searchPaging_.showsSearch()) {
        return;
    }
    // The category box names the listing on screen again, as F5 would reload it.
    categoryCompleter_->cancelPending();
    cbb1->setCurrentIndex(shown_.category);
    if (shown_.category < 0) {
        cbb1->setEditText(shown_.categoryText);
    }
    categoryTyped_ = shown_.categoryTyped;
}

void TForm1::guardPopupItems()
{
    connect(pm1, &QMenu::aboutToShow, this, [this] {
        const bool any = NextGrid1->selectedRowIndex() >= 0;
        const bool browsing = btnSerach->isEnabled();  // copy and send are off while a listing loads
        N2->setEnabled(browsing && any);
        N3->setEnabled(browsing && any);
        mniOpenPage->setEnabled(any);
    });
    // Ctrl+C is the copy item itself: once the popup is gone it follows the browsing controls again.
    connect(pm1, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            N2->setEnabled(btnSerach->isEnabled());
            N3->setEnabled(btnSerach->isEnabled());
            mniOpenPage->setEnabled(true);
        });
    });
}

void TForm1::setBrowserLauncher(std::function<bool(const QString&)> launcher)
{
    browserOpener_ = std::move(launcher);
}

bool TForm1::openAddress(const QString& address)
{
    if (browserOpener_(address)) {
        return true;
    }
    showStatus(Q("无法打开浏览器：") + address);
    return false;
}

}  // namespace quenlix
