/*
 * Checks a key-value store kept in a SQLite file, covering typed reads, sealing of marked keys,
 * transactions, lock waits, erasure and damage reports. Tests go through the store's own calls
 * and, where the file itself matters, through its raw bytes or a second SQLite connection. The
 * fixture gives each test a temporary folder holding one key file and one database path, so a test
 * can close a handle and open another on the same data. Keys are marked secret on a handle right
 * after it opens, before that handle touches them.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/TempDir.h"
#include "platform/crypto/SecretBox.h"
#include "platform/prefs/KeyValueStore.h"

using namespace pellino::platform;

namespace {

// Members initialise in declaration order: dir has to come first, because box and dbPath are built
// from paths inside it, and it is destroyed last. GoogleTest builds a new fixture for each test,
// so no data carries over.
struct StoreFixture : ::testing::Test {
    TempDir dir;
    std::shared_ptr<const SecretBox> box = SecretBox::LoadOrCreate(dir.File("secret.key"));
    std::string dbPath = dir.File("prefs.db");
    // The secret mark is set again on each handle. A failed open is passed on as null, which
    // callers can check.
    std::unique_ptr<KeyValueStore> Open() {
        auto s = KeyValueStore::Open(dbPath, box);
        if (s) s->MarkSecret("secret");
        return s;
    }
    // Everything SQLite keeps on disk for this database.
    std::string DiskBytes() {
        // A recent write may still sit in the write-ahead log or journal, so searching the main
        // file alone could miss clear text.
        return TempDir::ReadAll(dbPath) + TempDir::ReadAll(dbPath + "-wal") + TempDir::ReadAll(dbPath + "-journal");
    }
};

}  // namespace

TEST_F(StoreFixture, TypedValuesPersistAcrossReopen) {
    {
        auto s = Open();
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->SetString("name", "Ravi"));
        EXPECT_TRUE(s->SetInt("count", -42));
        EXPECT_TRUE(s->SetFloat("ratio", 0.7f));
        EXPECT_TRUE(s->SetString("empty", ""));
        // No Save(): values must already be on disk.
    }
    // The first handle has gone out of scope by now, so these reads depend on what reached the
    // disk.
    auto s = Open();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetString("name"), "Ravi");
    EXPECT_EQ(s->GetInt("count"), -42);
    EXPECT_FLOAT_EQ(s->GetFloat("ratio").value_or(0), 0.7f);
    // An empty string is a stored value: an optional equals "" only when it holds something, so a
    // missing key would fail here.
    EXPECT_EQ(s->GetString("empty"), "");
    EXPECT_TRUE(s->HasKey("empty"));
    EXPECT_FALSE(s->HasKey("missing"));
    EXPECT_EQ(s->GetString("missing", "fallback"), "fallback");
}

TEST_F(StoreFixture, OverwriteChangesTypeAndWrongTypeReadsAsMissing) {
    auto s = Open();
    s->SetInt("k", 1);
    // The getters return an optional, so this tests presence. The integer is neither turned into
    // text nor, on the next line, widened to a float.
    EXPECT_FALSE(s->GetString("k"));
    EXPECT_FALSE(s->GetFloat("k"));
    s->SetString("k", "text");
    EXPECT_EQ(s->GetString("k"), "text");
    EXPECT_FALSE(s->GetInt("k"));
    // The fallback also covers a key that exists with another type: "k" holds text here, so 9
    // comes back.
    EXPECT_EQ(s->GetInt("k", 9), 9);
}

TEST_F(StoreFixture, DeleteKeyAndDeleteAll) {
    auto s = Open();
    s->SetInt("a", 1);
    s->SetInt("b", 2);
    EXPECT_TRUE(s->DeleteKey("a"));
    EXPECT_FALSE(s->HasKey("a"));
    EXPECT_TRUE(s->HasKey("b"));
    EXPECT_TRUE(s->DeleteAll());
    // "b" was still present after the single delete, so its absence now is the work of DeleteAll.
    EXPECT_FALSE(s->HasKey("b"));
    EXPECT_TRUE(s->Save());
}

TEST_F(StoreFixture, KeysAndValuesWithQuotesAreStoredLiterally) {
    auto s = Open();
    // Pasted into an SQL string, the quote would end the literal and the DROP would run. The later
    // write to "other" shows the table is still there.
    const std::string nasty = "x'); DROP TABLE prefs; --";
    EXPECT_TRUE(s->SetString(nasty, nasty));
    EXPECT_EQ(s->GetString(nasty), nasty);
    s->SetInt("other", 3);
    EXPECT_EQ(s->GetInt("other"), 3);
}

TEST_F(StoreFixture, SecretValuesNeverReachTheDiskInClear) {
    const std::string pin = "PIN-7391-unique-marker";
    {
        auto s = Open();
        ASSERT_TRUE(s->SetString("secret", "{\"MobNo\":\"9876543210\",\"Pin\":\"" + pin + "\"}"));
        ASSERT_TRUE(s->SetString("plain", "visible-marker"));
        EXPECT_EQ(s->GetString("secret")->find(pin) != std::string::npos, true);
        // Read while the store is open, so that bytes still waiting in the log are searched too.
        std::string bytes = DiskBytes();
        EXPECT_EQ(bytes.find(pin), std::string::npos);
        EXPECT_EQ(bytes.find("9876543210"), std::string::npos);
        EXPECT_NE(bytes.find("visible-marker"), std::string::npos);  // the check can see clear text
        // Searched again after Save, in case saving moves data between the files.
        s->Save();
        EXPECT_EQ(DiskBytes().find(pin), std::string::npos);
    }
    auto s = Open();
    ASSERT_TRUE(s->GetString("secret"));
    EXPECT_NE(s->GetString("secret")->find(pin), std::string::npos);
}

TEST_F(StoreFixture, TamperedOrForeignSecretReadsAsMissing) {
    {
        auto s = Open();
        s->SetString("secret", "value");
    }
    {
        // Another key file (a copied database on another install) cannot open it.
        auto otherBox = SecretBox::FromKey(Bytes(32, 1));
        auto s = KeyValueStore::Open(dbPath, std::shared_ptr<const SecretBox>(std::move(otherBox)));
        s->MarkSecret("secret");
        EXPECT_FALSE(s->GetString("secret"));
        EXPECT_FALSE(s->GetString("secret"));  // logged once, still missing, no crash
    }
    {
        // A secret written in clear by something else is not handed out either.
        auto raw = KeyValueStore::Open(dbPath, nullptr);
        raw->SetString("secret", "clear text");
        auto s = Open();
        EXPECT_FALSE(s->GetString("secret"));
        EXPECT_EQ(s->GetString("secret", "none"), "none");
    }
}

// Flips one byte of the stored value behind the store's back, as a damaged or edited file would.
static void FlipStoredByte(const std::string& dbPath, const char* key, int offset) {
    sqlite3* db = nullptr;
    // A failing ASSERT returns from the function it stands in, which is why this helper returns
    // void. It does not stop the calling test.
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
    // Copied before the statement is finalized, since SQLite's column pointer is not valid after
    // that.
    std::string blob(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    sqlite3_finalize(st);
    // A negative offset picks the last byte: for a 40-byte value, -1 gives index 39.
    std::size_t at = offset < 0 ? blob.size() - 1 : static_cast<std::size_t>(offset);
    // XOR with 1 changes the byte whatever it held, for example 0x41 becomes 0x40.
    blob[at] = static_cast<char>(blob[at] ^ 0x01);
    sqlite3_prepare_v2(db, "UPDATE prefs SET value = ?1 WHERE key = ?2", -1, &st, nullptr);
    sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, key, -1, SQLITE_TRANSIENT);
    // An UPDATE that matches no row also ends in SQLITE_DONE; the SELECT above has already shown
    // that the row exists.
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(StoreFixture, FlippedByteInTheStoredSecretReadsAsMissing) {
    const std::string marker = "tamper-target-value";
    auto s = Open();
    s->SetString("plain", "kept");
    for (int offset : {1, 14, -1}) {  // in the nonce, the ciphertext, the tag
        // Sealed afresh each round, so only one byte is wrong at a time, and the next line proves
        // the value was readable before the flip.
        s->SetString("secret", marker);
        ASSERT_EQ(s->GetString("secret"), marker);
        FlipStoredByte(dbPath, "secret", offset);
        EXPECT_FALSE(s->GetString("secret")) << "offset " << offset;
        // HasKey reports that the row exists, not that it can be opened, so the two answers differ
        // for a damaged secret.
        EXPECT_TRUE(s->HasKey("secret"));
    }
    EXPECT_EQ(s->GetString("plain"), "kept");
}

TEST(KeyValueStore, InMemoryStoreWorksWithoutFiles) {
    auto s = KeyValueStore::OpenInMemory(std::shared_ptr<const SecretBox>(SecretBox::FromKey(Bytes(32, 3))));
    ASSERT_TRUE(s);
    s->MarkSecret("s");
    EXPECT_TRUE(s->SetString("s", "v"));
    EXPECT_EQ(s->GetString("s"), "v");
}

TEST(KeyValueStore, SecretWithoutABoxIsNotStored) {
    auto s = KeyValueStore::OpenInMemory(nullptr);
    s->MarkSecret("s");
    // Without a box the write is refused instead of falling back to clear text, and no row is left
    // behind.
    EXPECT_FALSE(s->SetString("s", "v"));
    EXPECT_FALSE(s->HasKey("s"));
}

namespace {
// Another program's connection to the same database, holding the write lock while it lives.
struct OtherWriter {
    sqlite3* db = nullptr;
    explicit OtherWriter(const std::string& path) {
        sqlite3_open(path.c_str(), &db);
        // BEGIN IMMEDIATE takes the write lock at once, while a plain BEGIN would hold none until
        // the first write. EXPECT is used because ASSERT cannot return from a constructor.
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Can be called twice: db is null after the first call, the COMMIT is then skipped, and
    // closing a null handle does nothing in SQLite.
    void Release() {
        if (db) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    ~OtherWriter() { Release(); }
};
}  // namespace

TEST_F(StoreFixture, AWriteWaitsForAnotherProgramsLockAndFailsVisiblyWhenItLasts) {
    // Opened with its own wait option, so the refused writes below need not sit out the default
    // wait.
    auto s = KeyValueStore::Open(dbPath, box, nullptr, KeyValueStore::Options{50});
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->SetString("game", "LUDO"));
    {
        OtherWriter other(dbPath);
        EXPECT_FALSE(s->SetString("game", "SNAKE_AND_LADDERS"));
        EXPECT_FALSE(s->WriteTogether([&] { return s->SetString("game", "SNAKE_AND_LADDERS"); }));
    }
    EXPECT_EQ(s->GetString("game"), "LUDO");

    // A lock held for a moment is waited for (the default wait is a few seconds).
    auto patient = Open();
    // The lock is taken before the thread starts, so the write below meets it unless the pause has
    // already run out.
    OtherWriter other(dbPath);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.Release();
    });
    EXPECT_TRUE(patient->SetString("game", "SNAKE_AND_LADDERS"));
    // Joined before the scope ends, because the destructor of other uses the same connection, and
    // destroying a joinable thread would end the program.
    release.join();
    EXPECT_EQ(patient->GetString("game"), "SNAKE_AND_LADDERS");
}

TEST_F(StoreFixture, RecordsWrittenTogetherAreAllStoredOrNone) {
    auto s = Open();
    // The callback's result decides: true commits, false rolls back. With &&, a failed first write
    // also skips the second.
    ASSERT_TRUE(s->WriteTogether([&] { return s->SetString("table", "old table") && s->SetString("seats", "old seats"); }));
    // The second write fails (a secret without a key to seal it): the first is rolled back.
    auto noBox = KeyValueStore::Open(dbPath, nullptr);
    noBox->MarkSecret("seats");
    EXPECT_FALSE(noBox->WriteTogether(
        [&] { return noBox->SetString("table", "new table") && noBox->SetString("seats", "new seats"); }));
    EXPECT_EQ(s->GetString("table"), "old table");
    // A caller that gives up half-way rolls back too; transactions nest into the outer one.
    EXPECT_FALSE(s->WriteTogether([&] {
        // The inner call succeeds, yet the final false undoes the outer transaction and takes "x"
        // with it.
        return s->SetString("table", "new table") && s->WriteTogether([&] { return s->SetInt("x", 1); }) && false;
    }));
    EXPECT_EQ(s->GetString("table"), "old table");
    EXPECT_FALSE(s->HasKey("x"));
    // A rolled-back transaction leaves the handle usable for the next one.
    EXPECT_TRUE(s->WriteTogether([&] { return s->SetString("table", "new table") && s->SetString("seats", "new seats"); }));
    EXPECT_EQ(s->GetString("seats"), "new seats");
}

TEST_F(StoreFixture, DeletedValuesAreOverwrittenOnDisk) {
    const std::string marker = "erase-me-7731-marker";
    { ASSERT_TRUE(Open()->SetString("plain", marker)); }  // closing folds the log into the file
    // Proves the marker can be found in the main file; otherwise its absence later would show
    // nothing.
    ASSERT_NE(TempDir::ReadAll(dbPath).find(marker), std::string::npos);
    { ASSERT_TRUE(Open()->DeleteKey("plain")); }
    // By default SQLite may only mark deleted space as free and leave the old bytes there, so the
    // file itself is searched.
    EXPECT_EQ(TempDir::ReadAll(dbPath).find(marker), std::string::npos);
}

TEST_F(StoreFixture, ADamagedDatabaseIsReportedWithWhatToDoAndLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // The first case overwrites the 16-byte signature that opens a SQLite file. The second leaves
    // it intact and fills bytes 4096 to 8191, the second page at a 4096-byte page size, so a look
    // at the signature alone would not notice.
    const std::vector<Case> cases = {
        {"header", [](std::string& bytes) { bytes.replace(0, 16, "not a database!!"); }},
        {"page", [](std::string& bytes) { std::fill(bytes.begin() + 4096, bytes.begin() + 8192, '\xff'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto s = Open();
            ASSERT_TRUE(s);
            // 300 values of 40 bytes make 12000 bytes, enough to take the file past the range the
            // page case overwrites.
            for (int i = 0; i < 300; ++i) s->SetString("key" + std::to_string(i), std::string(40, 'v'));
        }
        std::string bytes = TempDir::ReadAll(dbPath);
        ASSERT_GT(bytes.size(), 8192u);
        c.damage(bytes);
        TempDir::Write(dbPath, bytes);

        std::string error;
        EXPECT_FALSE(KeyValueStore::Open(dbPath, box, &error));
        EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
        EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
        EXPECT_NE(error.find("mv " + dbPath + " " + dbPath + ".damaged"), std::string::npos) << error;
        EXPECT_NE(error.find("--data-dir"), std::string::npos) << error;
        // The failed open must not repair, truncate or recreate the file.
        EXPECT_EQ(TempDir::ReadAll(dbPath), bytes);
        // Both cases share one path, so the damaged file has to go before the next round can open
        // a new store.
        std::filesystem::remove(dbPath);
    }
}
