// A thin RAII layer over the SQLite C interface: a connection, a prepared statement, and errors as exceptions.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quenlix::library {

// A SQLite call failed; code is SQLite's primary result code (SQLITE_BUSY, SQLITE_CORRUPT, ...).
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    // The file is no database, or a damaged one.
    bool damaged() const;
    // Another connection held the lock longer than the busy timeout.
    bool busy() const;

private:
    int code_;
};

class Statement;

class Connection {
public:
    // Opens (creating when asked) the file at path. Throws SqliteError.
    Connection(const std::string& path, bool create);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one or more statements that return no rows of interest.
    void exec(const std::string& sql);
    Statement prepare(std::string_view sql);
    std::int64_t lastInsertRowid() const;
    sqlite3* handle() const { return db_; }
    [[noreturn]] void fail(int code) const;

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(const Connection& connection, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Parameters count from 1, as in SQL.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    Statement& bindNull(int index);
    // True while there is a row to read.
    bool step();
    // Runs a statement to its end.
    void run();
    // Ready to run again with new parameters.
    void reset();

    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::int64_t integer(int column) const;
    bool isNull(int column) const;

private:
    const Connection* connection_;
    sqlite3_stmt* statement_ = nullptr;
};

// A write transaction taken at once (BEGIN IMMEDIATE), so a second writer waits on the busy timeout instead of
// failing when its read lock cannot be upgraded. Rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(Connection& connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

}  // namespace quenlix::library
