/*
 * Wraps the SQLite C API so that errors become exceptions and statements are compiled once.
 * Sqlite::Open sets up the connection; Prepare hands out a cached Statement, which the caller
 * binds, steps with Next and resets. Asking for the same SQL text again gives the same object, so
 * one text cannot serve two reads at once. Transaction runs its BEGIN, COMMIT and ROLLBACK through
 * that cache too.
 */
#include "store/Sqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace pellino::server {

namespace {
[[noreturn]] void Fail(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
}  // namespace

Statement& Statement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}
Statement& Statement::Bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) Fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}
Statement& Statement::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may be gone
    // before Next runs.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}
Statement& Statement::Bind(int index, const std::optional<std::string>& value) {
    return value ? Bind(index, std::string_view(*value)) : BindNull(index);
}
Statement& Statement::BindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}
bool Statement::Next() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(sqlite3_db_handle(stmt_), "step");
}
void Statement::Exec() {
    while (Next()) {
    }
    Reset();
}
std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::Real(int column) const { return sqlite3_column_double(stmt_, column); }
std::string Statement::Text(int column) const {
    // The text call comes before the byte count because it may convert the value and change its
    // length; NULL becomes an empty string.
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}
bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
void Statement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Sqlite::~Sqlite() {
    // Statements are finalized first: sqlite3_close refuses a connection that still has open ones.
    for (auto& [sql, entry] : cache_) sqlite3_finalize(entry.first);
    sqlite3_close(db_);
}

std::unique_ptr<Sqlite> Sqlite::Open(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use it at
    // the same time.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open database";
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<Sqlite> result(new Sqlite(db));
    try {
        sqlite3_busy_timeout(db, 5000);
        result->ExecScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
        // journal_mode answers with the mode in force; an in-memory database stays "memory".
        Statement& check = result->Prepare("PRAGMA foreign_keys");
        if (!check.Next() || check.Int(0) != 1) {
            error = "foreign keys cannot be switched on";
            return nullptr;
        }
        check.Reset();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    return result;
}

Statement& Sqlite::Prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) Fail(db_, "prepare");
        it = cache_.emplace(sql, std::make_pair(stmt, std::make_unique<Statement>(stmt))).first;
    }
    it->second.second->Reset();
    return *it->second.second;
}

void Sqlite::ExecScript(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "exec failed";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

std::int64_t Sqlite::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Sqlite::Changes() const { return sqlite3_changes(db_); }

// IMMEDIATE takes the write lock here, not at the first write. SQLite does not nest BEGIN, so a
// second Transaction on the same connection throws.
Transaction::Transaction(Sqlite& db) : db_(db) { db_.Prepare("BEGIN IMMEDIATE").Exec(); }
Transaction::~Transaction() {
    if (!done_) {
        try {
            // A destructor must not throw, so a failing ROLLBACK is swallowed.
            db_.Prepare("ROLLBACK").Exec();
        } catch (...) {
        }
    }
}
void Transaction::Commit() {
    // If COMMIT throws, done_ stays false and the destructor rolls back.
    db_.Prepare("COMMIT").Exec();
    done_ = true;
}

}  // namespace pellino::server
