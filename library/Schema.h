// The library's tables, the steps from each schema version to the next, and the two search indexes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "library/Sqlite.h"

namespace quenlix::library {

// The file carries a schema version newer than this program knows.
class NewerSchema : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Brings the schema to kLibrarySchemaVersion one step at a time, all in one transaction, so that a second program
// opening the same file at once waits and then finds it done. Throws NewerSchema, SqliteError.
void UpgradeSchema(Connection& connection);

// The text a film's detail fields add to the search: "label value" a line.
std::string DetailsText(Connection& connection, std::int64_t filmId);

// A film's searchable text into both indexes, and out of them again: the indexes keep no copy of the text, so
// removing needs exactly the text that was added. Made once a connection, after UpgradeSchema.
class FilmIndex {
public:
    explicit FilmIndex(Connection& connection);
    void add(std::int64_t filmId, std::string_view title, std::string_view intro, std::string_view details);
    void remove(std::int64_t filmId, std::string_view title, std::string_view intro, std::string_view details);

private:
    Statement addText_;
    Statement addKeys_;
    Statement removeText_;
    Statement removeKeys_;
};

}  // namespace quenlix::library
