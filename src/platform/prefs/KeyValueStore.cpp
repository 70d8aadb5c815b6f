/*
 * Keeps preferences as rows of key, kind and value in one SQLite table. The setters go through
 * Write and the getters through Read, which returns the stored kind so that each getter can refuse
 * a value of another type. Strings under secret keys pass through the box on the way in and out,
 * with the key name given both times. The marks live in memory only, so a key has to be marked in
 * each new store before it is set or read. Every write or delete takes a new change stamp before
 * it touches the database.
 */
#include "platform/prefs/KeyValueStore.h"

#include <sqlite3.h>
#include <spdlog/spdlog.h>

#include "platform/crypto/SecretBox.h"

namespace pellino::platform {
namespace {

// One prepared statement for the length of a call; parameters are always bound, never pasted.
class Statement {
public:
    // A failed prepare is logged and leaves the statement null, so callers test it before binding.
    // Finalizing a null statement does nothing, so the destructor needs no test.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            spdlog::error("KeyValueStore::prepare failed: {}", sqlite3_errmsg(db));
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void BindText(int i, std::string_view v) {
        // The length is passed because a string_view need not end in a zero byte. SQLITE_TRANSIENT
        // makes SQLite take its own copy, so the text may go away before the step. Parameter
        // numbers start at 1.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The value column has no declared type, so SQLite keeps integers, reals, text and blobs as they
// were bound. The kind column tells the getters which of them it is.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value)";

}  // namespace

namespace {

// What the user reads when the database cannot be used: the cause, and what can be done about it.
std::string Explain(const std::string& path, int code, const char* detail) {
    const std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    // Extended result codes carry the primary code in the low byte: 517, a form of busy, is 2 *
    // 256 + 5 and reduces to 5, SQLITE_BUSY. Without the mask such codes would fall through to the
    // general message.
    switch (code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "the preferences database " + path + " is damaged (" + detail +
                   "). It was left as it is. To start with fresh preferences, move it aside (for example: mv " + path +
                   " " + path + ".damaged) or start with --data-dir and a new folder; the remembered login and "
                   "settings of the damaged file are then not used.";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "the preferences database " + path + " is in use by another program (" + detail +
                   "); close the other Pellino and try again";
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return "the preferences database " + path + " cannot be written (" + detail + "); check that " + folder +
                   " is writable, or start with --data-dir and another folder";
        case SQLITE_FULL:
            return "the preferences database " + path + " cannot grow: the disk is full (" + detail +
                   "); free some space and try again";
        default:
            return "the preferences database " + path + " cannot be used (" + detail + ")";
    }
}

}  // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::string& path, std::shared_ptr<const SecretBox> box,
                                                   std::string* error, Options options) {
    auto fail = [&](int code, const char* detail) {
        std::string message = Explain(path, code, detail);
        // A caller that takes the message shows it itself.
        if (error) *error = message;
        else spdlog::error("KeyValueStore::{}", message);
        return nullptr;
    };
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and it must be closed. The
        // message belongs to that handle, so it is copied before the close.
        std::string detail = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return fail(rc, detail.c_str());
    }
    sqlite3_extended_result_codes(db, 1);
    // Set before the first statement, since switching the journal mode or creating the table can
    // already meet another program's lock.
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    // From here on the store owns the connection, so each early return below closes it. Code and
    // message are still copied before anything else can replace them.
    auto store = std::make_unique<KeyValueStore>(db, std::move(box));
    // WAL keeps readers and the single writer apart; FULL sync makes each committed value durable.
    // quick_check reads every page, so a damaged page is found now and not as a value that
    // silently reads as missing later.
    for (const char* sql : {"PRAGMA secure_delete=ON", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema}) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            int code = sqlite3_extended_errcode(db);
            std::string detail = sqlite3_errmsg(db);
            return fail(code, detail.c_str());
        }
    }
    std::string verdict;
    // The argument 1 stops the check at the first problem. The callback keeps the row's text,
    // which is "ok" for a sound file and a description of the damage otherwise; if no row arrives,
    // verdict stays empty and also counts as damage.
    int checked = sqlite3_exec(
        db, "PRAGMA quick_check(1)",
        [](void* out, int n, char** values, char**) {
            if (n > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &verdict, nullptr);
    if (checked != SQLITE_OK) {
        int code = sqlite3_extended_errcode(db);
        std::string detail = sqlite3_errmsg(db);
        return fail(code, detail.c_str());
    }
    if (verdict != "ok") return fail(SQLITE_CORRUPT, verdict.c_str());
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory(std::shared_ptr<const SecretBox> box) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    auto store = std::make_unique<KeyValueStore>(db, std::move(box));
    if (!store->Exec(kSchema)) return nullptr;
    return store;
}

namespace {
// One sequence for every store of the process (all on the update thread).
std::uint64_t NextChangeStamp() {
    static std::uint64_t stamp = 0;
    // Counts before returning, so the first stamp is 1 and a reader can use 0 for "nothing derived
    // yet".
    return ++stamp;
}
}  // namespace

// Takes ownership of db, which the destructor closes. A new store starts with a fresh stamp, so
// values derived from an earlier store no longer match.
KeyValueStore::KeyValueStore(sqlite3* db, std::shared_ptr<const SecretBox> box)
    : db_(db), box_(std::move(box)), changes_(NextChangeStamp()) {}

KeyValueStore::~KeyValueStore() { sqlite3_close(db_); }

bool KeyValueStore::Exec(const char* sql) const {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        spdlog::error("KeyValueStore::{} failed: {}", sql, err ? err : "?");
        // SQLite allocated the message, so it has to be released with sqlite3_free.
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Does not touch a row already stored. A clear text value written before the mark reads as missing
// until it is set again.
void KeyValueStore::MarkSecret(std::string key) { secretKeys_.insert(std::move(key)); }

bool KeyValueStore::IsSecret(std::string_view key) const { return secretKeys_.find(key) != secretKeys_.end(); }

// Stores one row, using only the argument that fits kind: blob and size for strings and sealed
// values, integer or real for numbers. An existing key has its kind replaced together with its
// value, so a key can change type without a delete.
bool KeyValueStore::Write(std::string_view key, Kind kind, const void* blob, std::size_t size, long long integer,
                          double real) {
    changes_ = NextChangeStamp();  // even when the write fails: the stored value may be anything now
    Statement st(db_, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                      "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    if (!st) return false;
    st.BindText(1, key);
    sqlite3_bind_int(st.get(), 2, static_cast<int>(kind));
    switch (kind) {
        case Kind::String:
            sqlite3_bind_text(st.get(), 3, static_cast<const char*>(blob), static_cast<int>(size), SQLITE_TRANSIENT);
            break;
        case Kind::Sealed:
            // Sealed data is bound as a blob because it is arbitrary bytes and not text.
            sqlite3_bind_blob(st.get(), 3, blob, static_cast<int>(size), SQLITE_TRANSIENT);
            break;
        case Kind::Int: sqlite3_bind_int64(st.get(), 3, integer); break;
        case Kind::Float: sqlite3_bind_double(st.get(), 3, real); break;
    }
    if (sqlite3_step(st.get()) != SQLITE_DONE) {
        spdlog::error("KeyValueStore::write of {} failed: {}", key, sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
    if (!IsSecret(key)) return Write(key, Kind::String, value.data(), value.size(), 0, 0);
    // Without a box the value is refused, since storing it would put a secret into the file in
    // clear. The old row and the stamp stay as they were; the same holds when sealing gives
    // nothing.
    if (!box_) {
        spdlog::error("KeyValueStore::no key to seal {}; value not stored", key);
        return false;
    }
    Bytes sealed = box_->Seal(value, key);
    if (sealed.empty()) return false;
    return Write(key, Kind::Sealed, sealed.data(), sealed.size(), 0, 0);
}

bool KeyValueStore::SetInt(std::string_view key, int value) { return Write(key, Kind::Int, nullptr, 0, value, 0); }

bool KeyValueStore::SetFloat(std::string_view key, float value) {
    // Every finite float fits a double exactly, so GetFloat returns the same value that was set.
    return Write(key, Kind::Float, nullptr, 0, 0, static_cast<double>(value));
}

// A key without a row gives nothing silently, while a real database error is logged first. An
// unknown kind number in the row also reads as missing, which makes HasKey false for it.
std::optional<KeyValueStore::Row> KeyValueStore::Read(std::string_view key) const {
    Statement st(db_, "SELECT kind, value FROM prefs WHERE key = ?1");
    if (!st) return std::nullopt;
    st.BindText(1, key);
    int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) spdlog::error("KeyValueStore::read of {} failed: {}", key, sqlite3_errmsg(db_));
        return std::nullopt;
    }
    Row row{static_cast<Kind>(sqlite3_column_int(st.get(), 0)), {}, 0, 0};
    switch (row.kind) {
        case Kind::String:
        case Kind::Sealed: {
            // The pointer belongs to the statement and dies with it, so the bytes are copied into
            // the row. An empty value can come back as a null pointer; the row is then returned
            // with empty text, not as missing.
            const void* data = sqlite3_column_blob(st.get(), 1);
            int n = sqlite3_column_bytes(st.get(), 1);
            if (data && n > 0) row.text.assign(static_cast<const char*>(data), static_cast<std::size_t>(n));
            break;
        }
        case Kind::Int: row.integer = sqlite3_column_int64(st.get(), 1); break;
        case Kind::Float: row.real = sqlite3_column_double(st.get(), 1); break;
        default: return std::nullopt;
    }
    return row;
}

// Only two combinations give a value: clear text under an ordinary key, and sealed data under a
// secret key that the box opens. A number under this key is missing without a warning, as that is
// only a getter of another type.
std::optional<std::string> KeyValueStore::GetString(std::string_view key) const {
    auto row = Read(key);
    if (!row) return std::nullopt;
    bool secret = IsSecret(key);
    if (row->kind == Kind::String && !secret) return std::move(row->text);
    if (row->kind == Kind::Sealed && secret && box_) {
        Bytes sealed(row->text.begin(), row->text.end());
        if (auto plain = box_->Open(sealed, key)) return plain;
    }
    // A secret stored in clear (or a sealed value that does not open) is never handed out:
    // it reads as missing, and the log names the key once, never the value.
    if (row->kind == Kind::String || row->kind == Kind::Sealed) {
        if (reportedBadKeys_.insert(std::string(key)).second)
            spdlog::warn("KeyValueStore::value of {} cannot be read; treated as missing", key);
    }
    return std::nullopt;
}

std::optional<int> KeyValueStore::GetInt(std::string_view key) const {
    auto row = Read(key);
    if (!row || row->kind != Kind::Int) return std::nullopt;
    return static_cast<int>(row->integer);
}

std::optional<float> KeyValueStore::GetFloat(std::string_view key) const {
    auto row = Read(key);
    if (!row || row->kind != Kind::Float) return std::nullopt;
    return static_cast<float>(row->real);
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view fallback) const {
    auto v = GetString(key);
    return v ? std::move(*v) : std::string(fallback);
}

int KeyValueStore::GetInt(std::string_view key, int fallback) const { return GetInt(key).value_or(fallback); }

float KeyValueStore::GetFloat(std::string_view key, float fallback) const { return GetFloat(key).value_or(fallback); }

bool KeyValueStore::WriteTogether(const std::function<bool()>& writes) {
    changes_ = NextChangeStamp();
    // Inside a transaction already: these writes join it and share its outcome.
    if (!sqlite3_get_autocommit(db_)) return writes();
    // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so a second program
    // cannot slip in between the records.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    bool ok = writes();
    if (ok && Exec("COMMIT")) return true;
    // A failed COMMIT can leave the transaction open, and it would then swallow later writes. Some
    // errors make SQLite roll back by itself, in which case another ROLLBACK would only fail, so
    // autocommit is asked first.
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    return false;
}

// Does not open sealed values, so a secret that can no longer be read still counts as present here
// while GetString reports it missing.
bool KeyValueStore::HasKey(std::string_view key) const { return Read(key).has_value(); }

bool KeyValueStore::DeleteKey(std::string_view key) {
    changes_ = NextChangeStamp();
    Statement st(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!st) return false;
    st.BindText(1, key);
    // Deleting a key that does not exist also ends in SQLITE_DONE and so succeeds.
    if (sqlite3_step(st.get()) == SQLITE_DONE) return true;
    spdlog::error("KeyValueStore::delete of {} failed: {}", key, sqlite3_errmsg(db_));
    return false;
}

// Removes the rows only; keys marked secret stay marked.
bool KeyValueStore::DeleteAll() {
    changes_ = NextChangeStamp();
    return Exec("DELETE FROM prefs");
}

bool KeyValueStore::Save() {
    int logFrames = 0;
    int done = 0;
    // A passive checkpoint copies what it can without waiting for other users of the file. Frames
    // it leaves behind remain valid in the log and are carried over by a later checkpoint.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
    return rc == SQLITE_OK;
}

}  // namespace pellino::platform
