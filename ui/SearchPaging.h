// The search the window shows and the one it asked for: which keyword, which page, and how its other pages are
// reached. A category listing shown in between ends it.
#pragma once

#include <optional>
#include <string>

#include "jobs/Data.h"
#include "site/SearchPages.h"

namespace quenlix {

class SearchPaging {
public:
    // A new search: the record of its first page.
    static Data FirstPage(const std::string& keyword, const std::string& siteRoot);

    // A search page was asked for; the next listing shown is it.
    void asked(const Data& record);
    // The next listing shown is a category's.
    void askedCategory() { asked_.reset(); }
    // The pager of the page on its way in.
    void arrived(const SearchPages& pages) { arrived_ = pages; }
    // A listing is on screen now: what was asked for, with the pager it brought.
    void shown();

    bool showsSearch() const { return shown_.has_value(); }
    // The words of the shown search; empty when a category's listing is on screen.
    std::string shownKeyword() const { return shown_ ? shown_->record.Keyword : std::string(); }
    // The shown search's page count; 1 when there is nothing to turn.
    int pageCount() const;
    // The record that loads page n of the shown search; nothing when it has no page n.
    std::optional<Data> pageRecord(int n) const;
    // The record that loads the shown search page again.
    std::optional<Data> reloadRecord() const;

private:
    struct Page {
        Data record;
        SearchPages pages;
    };
    std::optional<Data> asked_;
    std::optional<SearchPages> arrived_;
    std::optional<Page> shown_;
};

}  // namespace quenlix
