#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pellino::server {

// One prepared statement; bind by 1-based index, step, read columns. Reset on each Run.
class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view value);
    Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
    Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
    Statement& Bind(int index, const std::optional<std::string>& value);
    Statement& BindNull(int index);
    // Next row: true while a row is available; throws on an error.
    bool Next();
    // Runs a statement that returns no rows.
    void Exec();
    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;
    void Reset();

private:
    sqlite3_stmt* stmt_;
};

// An SQLite database in write-ahead-log mode with foreign keys on; statements are prepared
// once and kept, so every query is a prepared statement with bound values.
class Sqlite {
public:
    ~Sqlite();
    // Nothing (with the reason in error) when the file cannot be opened or set up.
    static std::unique_ptr<Sqlite> Open(const std::string& path, std::string& error);
    // A statement ready for binding (reset, bindings cleared).
    Statement& Prepare(const std::string& sql);
    // Runs SQL text without parameters (schema changes only).
    void ExecScript(const std::string& sql);
    std::int64_t LastInsertId() const;
    int Changes() const;
    sqlite3* Handle() { return db_; }

private:
    explicit Sqlite(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    std::map<std::string, std::pair<sqlite3_stmt*, std::unique_ptr<Statement>>, std::less<>> cache_;
};

// A transaction that rolls back unless committed (IMMEDIATE, so readers of balances inside
// it see no concurrent writer).
class Transaction {
public:
    explicit Transaction(Sqlite& db);
    ~Transaction();
    void Commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Sqlite& db_;
    bool done_ = false;
};

}  // namespace pellino::server
