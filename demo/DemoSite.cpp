/*
 * Routes a request path to one of the demo site's pages and wraps the rendered UTF-8 HTML as a
 * code page 936 Reply. answer checks the fixed paths first, then matches the list page and detail
 * page patterns with regexes. listPage and searchPage cut their films into pages with PageSlice.
 * detailPage looks a film up by number and serves it only at its exact DetailPath. Unknown paths,
 * pages past the end and bad numbers all get the 404 page.
 */
#include "demo/DemoSite.h"

#include <algorithm>
#include <charconv>
#include <regex>
#include <span>

#include "demo/DetailPage.h"
#include "demo/ListingPages.h"
#include "demo/PlainPages.h"
#include "site/CodePage.h"

namespace quenlix::demo {

namespace {

Reply Page(const std::string& utf8Html, int status = 200)
{
    Reply reply;
    reply.status = status;
    reply.body = Utf8ToCp936(utf8Html);
    return reply;
}

Reply NotFound()
{
    return Page(RenderNotFoundPage(), 404);
}

// A positive page or file number; anything else (empty, signs, overflow) gives 0.
int PositiveNumber(std::string_view digits)
{
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "05" still gives 5; "0" and "-3" give 0.
    if (error != std::errc() || end != digits.data() + digits.size() || value <= 0) {
        return 0;
    }
    return value;
}

std::string ParamOr(const QueryParams& params, const std::string& key, const std::string& fallback)
{
    const auto found = params.find(key);
    return found == params.end() ? fallback : found->second;
}

template <typename Films>
std::span<const Film* const> PageSlice(const Films& films, int page)
{
    // Callers pass a page from 1 to the page count over a non-empty list; page 3 starts at 2 *
    // kFilmsPerPage, and the last page takes only what is left.
    const std::size_t first = static_cast<std::size_t>(page - 1) * kFilmsPerPage;
    const std::size_t count = std::min(kFilmsPerPage, films.size() - first);
    return std::span<const Film* const>(films.data() + first, count);
}

}  // namespace

DemoSite::DemoSite(Catalogue catalogue, std::string announcedVersion, bool quirks, std::string ftpRoot)
    : catalogue_(std::move(catalogue)),
      announcedVersion_(std::move(announcedVersion)),
      quirks_(quirks),
      ftpRoot_(std::move(ftpRoot))
{
}

Reply DemoSite::answer(std::string_view path, const QueryParams& params) const
{
    if (path == "/" || path == "/index.html") {
        return Page(RenderIndexPage());
    }
    if (path == "/version.html") {
        return Page(RenderVersionPage(announcedVersion_));
    }
    if (path == "/update.html") {
        return Page(RenderUpdatePage(announcedVersion_));
    }
    if (path == "/maker.html") {
        return Page(RenderMakerPage());
    }
    if (path == "/plus/search.php") {
        return searchPage(params);
    }
    // Group 1 is the list prefix and group 2 the page number: "/html/gndy/china/list_4_2.html"
    // gives "/html/gndy/china/list_4_" and page 2.
    static const std::regex listPath(R"(^(/.*/list_\d+_)(\d+)\.html$)");
    // Three word segments, a digit folder, then the captured file number; the exact folder is
    // checked later by detailPage.
    static const std::regex detailPath(R"(^/\w+/\w+/\w+/\d+/(\d+)\.html$)");
    // std::regex_match with std::smatch needs a std::string, hence the copy.
    const std::string target(path);
    std::smatch match;
    if (std::regex_match(target, match, listPath)) {
        const FilmList* list = FindListByPrefix(match.str(1));
        const int page = PositiveNumber(match.str(2));
        return list && page > 0 ? listPage(*list, page) : NotFound();
    }
    if (std::regex_match(target, match, detailPath)) {
        // A number that fails to parse becomes 0, which findById never finds because Parse accepts
        // only positive ids.
        return detailPage(path, PositiveNumber(match.str(1)));
    }
    return NotFound();
}

Reply DemoSite::listPage(const FilmList& list, int page) const
{
    const auto& films = catalogue_.filmsOf(list.key);
    const int pageCount = PageCountFor(films.size());
    if (page > pageCount) {
        return NotFound();
    }
    Reply reply = Page(RenderListPage(list, PageSlice(films, page), page, pageCount, films.size(), quirks_));
    // How the site speaks, so not a quirk: gzip although the client asked for "identity".
    reply.gzipUnasked = page % 3 == 0;
    return reply;
}

Reply DemoSite::searchPage(const QueryParams& params) const
{
    // The keyword arrives as code page 936 bytes and is converted so that it can be matched
    // against the UTF-8 titles.
    const std::string keyword = Cp936ToUtf8(ParamOr(params, "keyword", ""));
    const std::vector<const Film*> found = catalogue_.search(keyword);
    const int pageCount = PageCountFor(found.size());
    const int page = PositiveNumber(ParamOr(params, "PageNo", "1"));
    // When nothing is found, any positive page is accepted and renders an empty result.
    if (page == 0 || (pageCount > 0 && page > pageCount)) {
        return NotFound();
    }
    const auto slice = found.empty() ? std::span<const Film* const>{} : PageSlice(found, page);
    return Page(RenderSearchPage(keyword, slice, page, pageCount, found.size()));
}

Reply DemoSite::detailPage(std::string_view path, int id) const
{
    const Film* film = catalogue_.findById(id);
    // Only the film's own address answers, so a listing's links are checked, not guessed.
    if (!film || DetailPath(*film) != path) {
        return NotFound();
    }
    Reply reply = Page(RenderDetailPage(*film, ftpRoot_));
    // Detail pages of ids divisible by 4 go out gzip-compressed.
    reply.gzipUnasked = film->id % 4 == 0;
    return reply;
}

}  // namespace quenlix::demo
