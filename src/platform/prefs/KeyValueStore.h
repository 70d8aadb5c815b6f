#pragma once
#include <cstdint>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;

namespace pellino::platform {

class SecretBox;

// The persistent key-value preference store: string, int and float values under string keys,
// kept in one SQLite database (WAL mode). Every write is committed at once, so values survive a
// crash of the program. Keys marked secret are sealed with the SecretBox before they reach the
// database; a secret value that does not open (altered, other key file) reads as missing.
// A value read with the getter of another type reads as missing, as on the phone platforms.
//
// Another program using the same database (a second instance, a simulation run) holds its lock
// for a moment only, so a locked database is waited for up to the busy timeout before a write
// fails. Deleted values are overwritten on disk (secure delete), as secrets pass through here.
struct KeyValueStoreOptions {
    int busyTimeoutMs = 5000;  // how long a write waits for another program's lock
};

class KeyValueStore {
public:
    using Options = KeyValueStoreOptions;
    // Opens (creating when needed) the database at path and checks that it is sound. Nothing,
    // with a message for the user in error, when it cannot be opened, is damaged or is no
    // database: the file is left as it is. The box may be null only when no key is ever marked
    // secret.
    static std::unique_ptr<KeyValueStore> Open(const std::string& path, std::shared_ptr<const SecretBox> box,
                                               std::string* error = nullptr, Options options = {});
    // A store that lives in memory only (tests of code that uses preferences).
    static std::unique_ptr<KeyValueStore> OpenInMemory(std::shared_ptr<const SecretBox> box);

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Values under this key are stored sealed from now on.
    void MarkSecret(std::string key);
    bool IsSecret(std::string_view key) const;

    bool SetString(std::string_view key, std::string_view value);
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);

    std::optional<std::string> GetString(std::string_view key) const;
    std::optional<int> GetInt(std::string_view key) const;
    std::optional<float> GetFloat(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback) const;
    int GetInt(std::string_view key, int fallback) const;
    float GetFloat(std::string_view key, float fallback) const;

    // Runs writes as one transaction: all of them are stored, or none when one fails (or
    // writes returns false). False when anything failed.
    bool WriteTogether(const std::function<bool()>& writes);

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    // Values are already durable; this folds the write-ahead log into the database file.
    bool Save();
    // A stamp that changes with every change made through this store; stamps
    // are unique across all stores of the process, so a reader can keep a
    // value it derived until the stamp moves, even across a store replaced by
    // a new one.
    std::uint64_t ChangeCount() const { return changes_; }

    KeyValueStore(struct sqlite3* db, std::shared_ptr<const SecretBox> box);  // through Open only

private:
    enum class Kind : int { String = 0, Int = 1, Float = 2, Sealed = 3 };
    struct Row {
        Kind kind;
        std::string text;
        long long integer = 0;
        double real = 0;
    };
    std::optional<Row> Read(std::string_view key) const;
    bool Write(std::string_view key, Kind kind, const void* blob, std::size_t size, long long integer, double real);
    bool Exec(const char* sql) const;

    sqlite3* db_;
    std::shared_ptr<const SecretBox> box_;
    std::set<std::string, std::less<>> secretKeys_;
    mutable std::set<std::string, std::less<>> reportedBadKeys_;
    std::uint64_t changes_ = 0;
};

}  // namespace pellino::platform
