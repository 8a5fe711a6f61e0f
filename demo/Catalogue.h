// The demo site's made-up films and the lists they are shown in.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quenlix::demo {

struct Film {
    std::string list;  // key of the list the film is shown in (see FilmList)
    int id = 0;        // file number of its detail page, unique in the catalogue
    std::string date;  // YYYY-MM-DD
    std::string title;
    std::string description;
    bool titleBreak = false;  // the list page breaks the line before the title's "</a>"
    bool noDate = false;      // the list page shows no date for it
};

// One list of the site: its list page prefix (as in the category box's table) and the folder of its detail pages.
struct FilmList {
    std::string_view key;
    std::string_view name;        // heading of its pages
    std::string_view listPrefix;  // e.g. "/html/gndy/china/list_4_"
    std::string_view detailDir;   // three word segments, e.g. "/html/gndy/china/"
};

// The site's lists; two category box items may share one of them.
const std::vector<FilmList>& FilmLists();
const FilmList* FindListByPrefix(std::string_view listPrefix);
const FilmList* FindListByKey(std::string_view key);

// Detail page path of a film: its list's folder, the date as eight digits, "/", the file number, ".html".
std::string DetailPath(const Film& film);

class Catalogue {
public:
    // Tab-separated lines: list, id, date, title, quirk ("title-break", "no-date" or empty), description.
    // Empty lines and lines beginning with "#" are skipped. Throws std::runtime_error for a malformed line.
    static Catalogue Parse(std::string_view tsv);

    // The lookup tables point into films_: moving keeps the films where they are, copying would not.
    Catalogue(Catalogue&&) = default;
    Catalogue& operator=(Catalogue&&) = default;
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // The films of a list in page order (empty for an unknown key).
    const std::vector<const Film*>& filmsOf(std::string_view listKey) const;
    const Film* findById(int id) const;
    // Films whose title holds the keyword (ASCII letters compared without case), in catalogue order.
    std::vector<const Film*> search(std::string_view keyword) const;
    std::size_t size() const { return films_.size(); }

private:
    Catalogue() = default;

    std::vector<Film> films_;
    std::map<std::string, std::vector<const Film*>, std::less<>> byList_;
    std::map<int, const Film*> byId_;
};

// The catalogue compiled into the program.
std::string_view EmbeddedCatalogueText();

}  // namespace quenlix::demo
