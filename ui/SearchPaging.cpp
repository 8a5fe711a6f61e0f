/*
 * Tracks a search in three steps: asked() stores the record being requested and drops any pager
 * from an earlier request, arrived() stores the pager that came with it, and shown() commits both
 * as the search on screen. The page count, the page records and the reload read only that
 * committed search.
 */
#include "ui/SearchPaging.h"

#include <string>
#include <utility>

#include "site/Addresses.h"

namespace quenlix {

Data SearchPaging::FirstPage(const std::string& keyword, const std::string& siteRoot)
{
    Data record;
    record.Url = SearchUrl(keyword, siteRoot);
    record.Page = "1";
    record.Keyword = keyword;
    return record;
}

void SearchPaging::asked(const Data& record)
{
    asked_ = record;
    arrived_.reset();  // a pager still on its way belongs to the page asked before
}

void SearchPaging::shown()
{
    // With nothing asked, the listing shown is a category's, so no search is shown any more.
    if (!asked_) {
        shown_.reset();
        return;
    }
    // A page that came without a pager (empty, say) has nothing to turn.
    shown_ = Page{*asked_, arrived_.value_or(SearchPages{})};
    asked_.reset();
    arrived_.reset();
}

int SearchPaging::pageCount() const
{
    if (!shown_ || !shown_->pages.turnable()) {
        return 1;
    }
    return shown_->pages.count();
}

std::optional<Data> SearchPaging::pageRecord(int n) const
{
    if (!shown_) {
        return std::nullopt;
    }
    // Asking for the page already shown, such as n=3 when Page is "3", gives back the shown record
    // as it is.
    if (std::to_string(n) == shown_->record.Page) {
        return shown_->record;
    }
    std::optional<std::string> address = shown_->pages.address(n);
    if (!address) {
        return std::nullopt;
    }
    Data record = shown_->record;
    record.Url = std::move(*address);
    record.Page = std::to_string(n);
    return record;
}

std::optional<Data> SearchPaging::reloadRecord() const
{
    if (!shown_) {
        return std::nullopt;
    }
    return shown_->record;
}

}  // namespace quenlix
