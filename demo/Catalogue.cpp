/*
 * Holds the fixed table of the demo site's lists and parses the catalogue text into films. Parse
 * runs each line through ParseLine, which checks for six tab fields, a known list key, a positive
 * id, the date's shape, a non-empty title and a known quirk. Parse then builds byId_ and byList_
 * as pointers into films_ and rejects a duplicate id. filmsOf, findById and search read those
 * tables. DetailPath turns a film's list folder, date and id into the path that DemoSite compares
 * request paths against.
 */
#include "demo/Catalogue.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "demo/FindText.h"

namespace quenlix::demo {

const std::vector<FilmList>& FilmLists()
{
    // A function-local static is built once, so the pointers the Find functions return stay valid
    // for the rest of the program.
    static const std::vector<FilmList> lists = {
        {"dyzz", "最新电影", "/html/gndy/dyzz/list_23_", "/html/gndy/dyzz/"},
        {"china", "国内电影", "/html/gndy/china/list_4_", "/html/gndy/china/"},
        {"oumei", "欧美电影", "/html/gndy/oumei/list_7_", "/html/gndy/oumei/"},
        {"rihan", "日韩电影", "/html/gndy/rihan/list_6_", "/html/gndy/rihan/"},
        {"hytv", "华语电视", "/html/tv/hytv/list_71_", "/html/tv/hytv/"},
        {"rihantv", "日韩电视", "/html/tv/rihantv/list_8_", "/html/tv/rihantv/"},
        {"oumeitv", "欧美电视", "/html/tv/oumeitv/list_9_", "/html/tv/oumeitv/"},
        {"zongyi", "综艺节目", "/html/zongyijiemu2009/list_89_", "/html/zongyijiemu2009/show/"},
        {"dongman", "动漫资源", "/html/dongman/list_16_", "/html/dongman/anime/"},
        {"game", "游戏下载", "/html/game/list_19_", "/html/game/pc/"},
    };
    return lists;
}

const FilmList* FindListByPrefix(std::string_view listPrefix)
{
    for (const auto& list : FilmLists()) {
        if (list.listPrefix == listPrefix) {
            return &list;
        }
    }
    return nullptr;
}

const FilmList* FindListByKey(std::string_view key)
{
    for (const auto& list : FilmLists()) {
        if (list.key == key) {
            return &list;
        }
    }
    return nullptr;
}

std::string DetailPath(const Film& film)
{
    const FilmList* list = FindListByKey(film.list);
    std::string folder = film.date;
    std::erase(folder, '-');
    // For list "china", date 2026-03-05 and id 123 this gives
    // "/html/gndy/china/20260305/123.html"; films from Parse always have a known key, so the
    // fallback folder is only for other films.
    return std::string(list ? list->detailDir : "/html/film/misc/") + folder + "/" + std::to_string(film.id) + ".html";
}

namespace {

// Always yields at least one field, and adjacent or trailing tabs give empty fields: "a\t\tb"
// splits into "a", "" and "b". When no tab is left, tab - start is huge, and substr then takes the
// rest of the line.
std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

bool IsDate(std::string_view date)
{
    // Only the shape is checked, so "2026-13-99" passes.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        return false;
    }
    return std::all_of(date.begin(), date.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

Film ParseLine(std::string_view line, int lineNumber)
{
    // fail always throws, so no later check runs on a field that has already failed.
    const auto fail = [lineNumber](const std::string& why) {
        throw std::runtime_error("catalogue line " + std::to_string(lineNumber) + ": " + why);
    };
    const auto fields = SplitTabs(line);
    if (fields.size() != 6) {
        fail("expected 6 tab-separated fields");
    }
    Film film;
    film.list = fields[0];
    if (!FindListByKey(film.list)) {
        fail("unknown list " + film.list);
    }
    // from_chars rejects a leading sign or space and reports overflow; the end check rejects
    // trailing text such as "12a".
    const auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), film.id);
    if (error != std::errc() || end != fields[1].data() + fields[1].size() || film.id <= 0) {
        fail("bad film number");
    }
    film.date = fields[2];
    if (!IsDate(film.date)) {
        fail("bad date");
    }
    film.title = fields[3];
    if (film.title.empty()) {
        fail("empty title");
    }
    if (fields[4] == "title-break") {
        film.titleBreak = true;
    } else if (fields[4] == "no-date") {
        film.noDate = true;
    } else if (!fields[4].empty()) {
        fail("unknown quirk");
    }
    film.description = fields[5];
    return film;
}

}  // namespace

Catalogue Catalogue::Parse(std::string_view tsv)
{
    Catalogue catalogue;
    int lineNumber = 0;
    while (!tsv.empty()) {
        const std::size_t newline = tsv.find('\n');
        std::string_view line = tsv.substr(0, newline);
        // A last line without a newline is still read, and a final newline does not produce an
        // extra line.
        tsv = newline == std::string_view::npos ? std::string_view{} : tsv.substr(newline + 1);
        // Skipped lines are counted too, so error messages name the line as it sits in the text.
        ++lineNumber;
        // Accepts CRLF line ends.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        catalogue.films_.push_back(ParseLine(line, lineNumber));
    }
    // Pointers are taken only now that the vector no longer grows.
    for (const Film& film : catalogue.films_) {
        // A duplicate id makes emplace return false and the whole parse fails.
        if (!catalogue.byId_.emplace(film.id, &film).second) {
            throw std::runtime_error("catalogue: film number " + std::to_string(film.id) + " used twice");
        }
        // Each list's vector keeps catalogue order, which becomes page order.
        catalogue.byList_[film.list].push_back(&film);
    }
    return catalogue;
}

const std::vector<const Film*>& Catalogue::filmsOf(std::string_view listKey) const
{
    // A static empty vector lets an unknown key return a valid reference.
    static const std::vector<const Film*> none;
    const auto found = byList_.find(listKey);
    return found == byList_.end() ? none : found->second;
}

const Film* Catalogue::findById(int id) const
{
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

std::vector<const Film*> Catalogue::search(std::string_view keyword) const
{
    std::vector<const Film*> found;
    // An empty keyword matches nothing, rather than every film.
    if (keyword.empty()) {
        return found;
    }
    for (const Film& film : films_) {
        if (FindIgnoringAsciiCase(film.title, keyword, 0) != std::string_view::npos) {
            found.push_back(&film);
        }
    }
    return found;
}

}  // namespace quenlix::demo
