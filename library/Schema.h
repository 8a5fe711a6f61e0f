// The library's tables, the steps from each schema version to the next, and the search index.
#pragma once

#include <cstddef>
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

// The text a film's detail fields add to the search: "label value" a line. kDetailsTextSql gives the same text in
// SQL for the film f.
std::string DetailsText(Connection& connection, std::int64_t filmId);
inline constexpr const char* kDetailsTextSql =
    "coalesce((SELECT group_concat(line, '') FROM (SELECT label || ' ' || value || char(10) AS line "
    "FROM film_details WHERE film_id = f.id ORDER BY position)), '')";

// A film's searchable text into the search index, and out of it again: the index keeps no copy of the text, so
// removing needs exactly the text that was added. A new film can instead wait (addLater) to go in with others
// (addWaiting); a waiting film is not in the index. Made once a connection, after UpgradeSchema; the calls belong
// in the caller's write transaction.
class FilmIndex {
public:
    FilmIndex(Connection& connection, std::size_t batch);
    void add(std::int64_t filmId, std::string_view title, std::string_view intro, std::string_view details);
    void remove(std::int64_t filmId, std::string_view title, std::string_view intro, std::string_view details);

    void addLater(std::int64_t filmId);
    bool waiting(std::int64_t filmId);
    // Whether batch films are waiting, as far as this connection knows.
    bool enoughWaiting() const;
    void addWaiting();
    // The waiting films were removed along with everything else.
    void forgetWaiting();

private:
    Connection& connection_;
    Statement add_;
    Statement remove_;
    Statement addLater_;
    Statement isWaiting_;
    std::size_t batch_;
    std::size_t waiting_ = 0;
};

}  // namespace quenlix::library
