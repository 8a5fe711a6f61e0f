/*
 * Wraps the SQLite C calls so that every failure becomes a SqliteError carrying a primary result
 * code. A Connection owns the database handle, and each Statement keeps a pointer back to it for
 * error messages, so a connection must outlive its statements. A statement is bound, then stepped;
 * run() steps it to the end and readies it for reuse. WriteTransaction takes the write lock when
 * it is built and rolls back when it is destroyed unless commit() succeeded.
 */
#include "library/Sqlite.h"

#include <sqlite3.h>

namespace quenlix::library {

bool SqliteError::damaged() const
{
    return code_ == SQLITE_NOTADB || code_ == SQLITE_CORRUPT;
}

bool SqliteError::busy() const
{
    return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED;
}

Connection::Connection(const std::string& path, bool create)
{
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    // With NOMUTEX, SQLite does no locking of its own on this handle, so one connection must not
    // be used by two threads at once.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still return a handle; it holds the better message and must be closed.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(rc, message);
    }
    // Turning extended codes off keeps code() primary, which is what damaged() and busy() compare
    // against.
    sqlite3_extended_result_codes(db_, 0);
}

Connection::~Connection()
{
    sqlite3_close_v2(db_);
}

void Connection::fail(int code) const
{
    // The mask reduces an extended code to its primary one: 517 (0x205) & 0xff gives 5,
    // SQLITE_BUSY.
    throw SqliteError(code & 0xff, sqlite3_errmsg(db_));
}

void Connection::exec(const std::string& sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string text = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw SqliteError(rc & 0xff, text);
    }
}

Statement Connection::prepare(std::string_view sql)
{
    return Statement(*this, sql);
}

std::int64_t Connection::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(db_);
}

Statement::Statement(const Connection& connection, std::string_view sql) : connection_(&connection)
{
    const int rc = sqlite3_prepare_v3(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (rc != SQLITE_OK) {
        connection.fail(rc);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

Statement::Statement(Statement&& other) noexcept : connection_(other.connection_), statement_(other.statement_)
{
    other.statement_ = nullptr;
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before step().
    const int rc = sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        connection_->fail(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(statement_, index, value);
    if (rc != SQLITE_OK) {
        connection_->fail(rc);
    }
    return *this;
}

Statement& Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(statement_, index);
    if (rc != SQLITE_OK) {
        connection_->fail(rc);
    }
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The reset comes before the throw, so the statement can run again afterwards.
    sqlite3_reset(statement_);
    connection_->fail(rc);
}

void Statement::run()
{
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(statement_);
    // The bindings are cleared so that no parameter from the last run carries over to the next.
    sqlite3_clear_bindings(statement_);
}

std::string Statement::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (bytes == nullptr) {
        return {};
    }
    // The length is taken after sqlite3_column_text, so embedded NUL bytes are kept.
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    return text(column);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

WriteTransaction::WriteTransaction(Connection& connection) : connection_(connection)
{
    connection_.exec("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction()
{
    if (open_) {
        try {
            connection_.exec("ROLLBACK");
        } catch (const SqliteError&) {
            // Nothing to undo when SQLite already rolled the transaction back itself.
        }
    }
}

void WriteTransaction::commit()
{
    connection_.exec("COMMIT");
    // open_ is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still rolls
    // back.
    open_ = false;
}

}  // namespace quenlix::library
