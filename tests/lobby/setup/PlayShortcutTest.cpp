// `pellino --play ...` as a user runs it: the game asked for, or a clear failure, never the
// game stored before.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "app/models/TableInfoModel.h"
#include "platform/crypto/SecretBox.h"
#include "platform/prefs/KeyValueStore.h"

using namespace pellino;

namespace {

// The exit code starts at -1, a value that cannot be mistaken for success if the program did not
// end normally.
struct Run {
    int exitCode = -1;
    std::string errors;
};

// Runs the real binary and waits for it to end, so a caller can hold a lock for the whole run and
// inspect the data folder afterwards. Standard output is dropped, while errors go to a file that
// is read back for the checks.
Run Play(const TempDir& dir, const std::string& game, const std::string& shot) {
    const std::string err = dir.File("stderr.txt");
    const std::string cmd = std::string(PELLINO_BINARY) + " --headless --data-dir " + dir.File("data") +
                            " --play computer --game " + game + " --players 4 --screenshot " + shot +
                            " --at 0.2 >/dev/null 2>" + err;
    int status = std::system(cmd.c_str());
    Run r;
    // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as
    // 256, and WEXITSTATUS turns it back into 1. A program killed by a signal gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.errors = TempDir::ReadAll(err);
    return r;
}

// The preferences as the program left them.
struct Stored {
    // Declared before prefs, which is built on *store, so that prefs is destroyed first.
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<app::PreferenceManager> prefs;
    // Opens the database with the key file from the same data folder. If the store does not open,
    // prefs stays null, so the tests assert it before they read.
    explicit Stored(const TempDir& dir) {
        auto box = platform::SecretBox::LoadOrCreate(dir.File("data/prefs.key"));
        store = platform::KeyValueStore::Open(dir.File("data/prefs.db"), std::shared_ptr<const platform::SecretBox>(std::move(box)));
        if (store) prefs = std::make_unique<app::PreferenceManager>(*store);
    }
};

}  // namespace

TEST(PlayShortcut, ANewDataFolderPlaysWithTheFirstRunDefaults) {
    TempDir dir;
    auto run = Play(dir, "snakes", dir.File("shot.png"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    Stored stored(dir);
    ASSERT_TRUE(stored.prefs);
    EXPECT_TRUE(app::PreferenceManager::GetAudioStatus());  // sound effects on
    EXPECT_TRUE(app::PreferenceManager::GetDefaultSetting());
    EXPECT_EQ(app::PreferenceManager::GetTableInfo()->game, app::Game::SNAKE_AND_LADDERS);
}

TEST(PlayShortcut, AGameThatCannotBeStoredIsNotReplacedByTheStoredOne) {
    TempDir dir;
    // The first run creates the database and leaves a ludo game in it, the one that must not be
    // played in place of snakes.
    ASSERT_EQ(Play(dir, "ludo", dir.File("ludo.png")).exitCode, 0);

    // Another instance keeps the database locked for longer than the program waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("data/prefs.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Play returns after the program has ended, so the lock is held for its entire run and
    // released just below.
    auto run = Play(dir, "snakes", dir.File("snakes.png"));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_NE(run.exitCode, 0);
    // A non-zero exit alone could come from an unrelated failure; the message ties it to the
    // store.
    EXPECT_NE(run.errors.find("could not be stored"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir.File("snakes.png")));  // no game was played
    Stored stored(dir);
    ASSERT_TRUE(stored.prefs);
    EXPECT_EQ(app::PreferenceManager::GetTableInfo()->game, app::Game::LUDO);
}
