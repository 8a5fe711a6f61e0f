#include "library/Schema.h"

#include <algorithm>
#include <array>
#include <functional>

#include "library/FilmLibrary.h"
#include "library/SearchText.h"
#include "library/Sqlite.h"

namespace quenlix::library {
namespace {

// 1: films by detail page address, and every copy and send.
void FirstTables(Connection& connection)
{
    connection.exec(R"(
CREATE TABLE films(
  id INTEGER PRIMARY KEY,
  link TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL,
  date TEXT NOT NULL,
  intro TEXT NOT NULL,
  category TEXT,
  keyword TEXT,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL);
CREATE TABLE copies(
  id INTEGER PRIMARY KEY,
  link TEXT NOT NULL,
  time INTEGER NOT NULL,
  addresses TEXT NOT NULL);
CREATE INDEX copies_by_link ON copies(link, time);
CREATE TABLE sends(
  id INTEGER PRIMARY KEY,
  link TEXT NOT NULL,
  time INTEGER NOT NULL,
  addresses TEXT NOT NULL,
  gids TEXT NOT NULL);
CREATE INDEX sends_by_link ON sends(link, time);
)");
}

// 2: the search index. Every character and every pair of neighbouring characters of a film's text is a key of
// its own (ShortKeys): one or two characters are looked up directly, and a longer text by all its pairs at once,
// then checked against the film's text. The index keeps no copy of the text (content='') and no column sizes
// (nothing is ranked). Merging sixteen segments at a time rather than four halves the rewriting each listing's
// commit does at a million films, and a search reads the few more segments in microseconds; the all-at-once merge
// is pushed well past that, so no single commit stalls on it.
void SearchIndex(Connection& connection)
{
    connection.exec(R"(
CREATE VIRTUAL TABLE film_keys USING fts5(keys, content='', columnsize=0, detail='none', tokenize='ascii');
INSERT INTO film_keys(film_keys, rank) VALUES('automerge', 16);
INSERT INTO film_keys(film_keys, rank) VALUES('crisismerge', 64);
)");
    Statement add = connection.prepare("INSERT INTO film_keys(rowid, keys) VALUES(?, ?)");
    Statement films = connection.prepare("SELECT id, title, intro FROM films");
    while (films.step()) {
        add.bind(1, films.integer(0)).bind(2, ShortKeys({films.text(1), films.text(2), ""})).run();
    }
}

// 3: room for a film's detail fields, in page order.
void DetailFields(Connection& connection)
{
    connection.exec(R"(
CREATE TABLE film_details(
  film_id INTEGER NOT NULL REFERENCES films(id),
  position INTEGER NOT NULL,
  label TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY(film_id, position)) WITHOUT ROWID;
)");
}

// 4: films recorded but not yet in the search index. Adding a listing's films to the index one listing at a time
// costs most of the writer's time (every commit writes and later merges a segment of its own), so new films wait
// here and go in a thousand at a time; until then a search finds them by reading their text.
void WaitingFilms(Connection& connection)
{
    connection.exec("CREATE TABLE unindexed(film_id INTEGER PRIMARY KEY REFERENCES films(id));");
}

int UserVersion(Connection& connection)
{
    Statement version = connection.prepare("PRAGMA user_version");
    version.step();
    return static_cast<int>(version.integer(0));
}

}  // namespace

void UpgradeSchema(Connection& connection)
{
    static const std::array<std::function<void(Connection&)>, kLibrarySchemaVersion> kSteps = {
        FirstTables, SearchIndex, DetailFields, WaitingFilms};
    // Most opens find the schema current; they need no write lock.
    if (UserVersion(connection) == kLibrarySchemaVersion) {
        return;
    }
    WriteTransaction transaction(connection);
    const int found = UserVersion(connection);
    if (found > kLibrarySchemaVersion) {
        throw NewerSchema("the library has schema version " + std::to_string(found) + ", this program knows " +
                          std::to_string(kLibrarySchemaVersion));
    }
    for (int version = found; version < kLibrarySchemaVersion; ++version) {
        kSteps.at(static_cast<std::size_t>(version))(connection);
    }
    connection.exec("PRAGMA user_version = " + std::to_string(kLibrarySchemaVersion));
    transaction.commit();
}

std::string DetailsText(Connection& connection, std::int64_t filmId)
{
    Statement fields = connection.prepare("SELECT label, value FROM film_details WHERE film_id = ? ORDER BY position");
    fields.bind(1, filmId);
    std::string text;
    while (fields.step()) {
        text += fields.text(0) + " " + fields.text(1) + "\n";
    }
    return text;
}

FilmIndex::FilmIndex(Connection& connection, std::size_t batch)
    : connection_(connection),
      add_(connection.prepare("INSERT INTO film_keys(rowid, keys) VALUES(?, ?)")),
      remove_(connection.prepare("INSERT INTO film_keys(film_keys, rowid, keys) VALUES('delete', ?, ?)")),
      addLater_(connection.prepare("INSERT OR IGNORE INTO unindexed(film_id) VALUES(?)")),
      isWaiting_(connection.prepare("SELECT 1 FROM unindexed WHERE film_id = ?")),
      batch_(std::max<std::size_t>(batch, 1))
{
    Statement count = connection.prepare("SELECT count(*) FROM unindexed");
    count.step();
    waiting_ = static_cast<std::size_t>(count.integer(0));
}

void FilmIndex::addLater(std::int64_t filmId)
{
    addLater_.bind(1, filmId).run();
    ++waiting_;
}

bool FilmIndex::waiting(std::int64_t filmId)
{
    isWaiting_.bind(1, filmId);
    const bool found = isWaiting_.step();
    isWaiting_.reset();
    return found;
}

bool FilmIndex::enoughWaiting() const
{
    return waiting_ >= batch_;
}

void FilmIndex::addWaiting()
{
    // Another program may have left films waiting too: all of them go in. The details text is the one remove()
    // will be given later, so it comes from the same place.
    Statement films = connection_.prepare(
        "SELECT f.id, f.title, f.intro, EXISTS(SELECT 1 FROM film_details d WHERE d.film_id = f.id) "
        "FROM unindexed u JOIN films f ON f.id = u.film_id");
    while (films.step()) {
        const std::int64_t id = films.integer(0);
        add(id, films.text(1), films.text(2), films.integer(3) != 0 ? DetailsText(connection_, id) : "");
    }
    connection_.exec("DELETE FROM unindexed");
    waiting_ = 0;
}

void FilmIndex::forgetWaiting()
{
    waiting_ = 0;
}

void FilmIndex::add(std::int64_t filmId, std::string_view title, std::string_view intro, std::string_view details)
{
    add_.bind(1, filmId).bind(2, ShortKeys({title, intro, details})).run();
}

void FilmIndex::remove(std::int64_t filmId, std::string_view title, std::string_view intro, std::string_view details)
{
    remove_.bind(1, filmId).bind(2, ShortKeys({title, intro, details})).run();
}

}  // namespace quenlix::library
