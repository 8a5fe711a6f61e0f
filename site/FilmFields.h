// The labelled lines of a detail page ("◎译　　名　Harbour Days", "◎主　　演　A" with one actor a line after
// it): the facts a user picks a film by.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quenlix {

// One labelled line: the label without the padding inside it ("译名"), and its value as plain text, a value of
// several lines keeping its line breaks ("\n"). Both are well-formed UTF-8.
struct FilmField {
    std::string label;
    std::string value;

    bool operator==(const FilmField&) const = default;
};

// A real page has a few dozen fields; a page with more is not describing one film.
inline constexpr std::size_t kMaxFilmFields = 100;
// The longest value kept, in bytes: a whole intro fits many times over, and a page that is one endless value
// does not end up whole in a dialog or a library.
inline constexpr std::size_t kMaxFieldValueBytes = 16 * 1024;
// The longest label taken as one; a longer run after "◎" is ordinary text.
inline constexpr std::size_t kMaxFieldLabelChars = 16;

// The page as a reader sees it: markup removed, entities decoded, bytes that are not UTF-8 as U+FFFD. Lines
// (ended by <br>, <p> and the like) are trimmed of spaces and padding, empty ones dropped; the end of a text
// block (a table, a picture, a division, a heading, a "【…】" section title) is an empty line. Linear in the
// page's size.
std::string FieldText(std::string_view page);

// Every field of the page, in page order, at most kMaxFilmFields. A value runs to the next "◎" or the end of
// its text block, cut to kMaxFieldValueBytes at a character's start; every label (with its padding put back) and every value is a piece of FieldText(page).
std::vector<FilmField> ReadFilmFields(std::string_view page);

// The same over text FieldText already made.
std::vector<FilmField> FieldsOfText(std::string_view text);

}  // namespace quenlix
