/*
 * Runs PreferenceManager against a real KeyValueStore and SecretBox in a temporary directory, so
 * the checks cover parsing, defaults, sealing and the bytes on disk together. The tests write
 * through the manager's static functions and read back through them, or go to the store directly
 * to plant odd values and inspect the raw text. The static functions work on the store of the
 * manager object the fixture has built, so that object has to exist while they are called. A
 * restart is imitated by dropping manager and store and opening the same file again, with the same
 * key or a different one.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

#include "support/TempDir.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "platform/crypto/SecretBox.h"
#include "platform/prefs/KeyValueStore.h"

using namespace pellino::app;
using pellino::platform::KeyValueStore;
using pellino::platform::SecretBox;

namespace {

// The members build on each other from top to bottom: the directory gives the paths, the key box
// goes into the store, and the manager takes a reference to the store. Destruction runs the other
// way, so the manager goes before the store it refers to. Reordering these members breaks both
// directions.
struct Prefs : ::testing::Test {
    TempDir dir;
    // The key lives in its own file beside the database, so a test can keep the database and swap
    // the key.
    std::shared_ptr<const SecretBox> box = SecretBox::LoadOrCreate(dir.File("secret.key"));
    std::unique_ptr<KeyValueStore> store = KeyValueStore::Open(dir.File("prefs.db"), box);
    std::unique_ptr<PreferenceManager> prefs = std::make_unique<PreferenceManager>(*store);

    // SQLite in write-ahead mode keeps recent commits in the "-wal" file until a checkpoint moves
    // them to the main file. Joining both means a search for leaked text covers data that has not
    // been moved yet.
    std::string DiskBytes() {
        std::string db = dir.File("prefs.db");
        return TempDir::ReadAll(db) + TempDir::ReadAll(db + "-wal");
    }
    // Reopen everything, as a restart of the program does.
    void Restart(std::shared_ptr<const SecretBox> withBox) {
        // The manager goes first because it holds a reference to the store. The old store is then
        // released before the same file is opened, so what is read afterwards comes from disk and
        // not from the earlier objects.
        prefs.reset();
        store.reset();
        store = KeyValueStore::Open(dir.File("prefs.db"), std::move(withBox));
        prefs = std::make_unique<PreferenceManager>(*store);
    }
};

// The six statistics copied to the HUD record all differ (1200, 7, 70%, 5, 2, 1), so two swapped
// members show up as a failure. The pin and mobile number are distinctive enough to search for in
// raw file bytes.
UserProfileModel SampleProfile() {
    UserProfileModel p;
    p.MobNo = "9876543210";
    p.Pin = "Secret-Pin-4821";
    p.UName = "Asha";
    p.PPic = "https://pics.example/asha.png";
    p.Earnings = "1200";
    p.Coins = 100;
    p.GWon = "7";
    p.WinR = "70%";
    p.TwoPWin = "5";
    p.FourPWin = "2";
    p.PvtTblWin = "1";
    return p;
}

}  // namespace

TEST_F(Prefs, FirstSplashOnAFreshInstallWritesDefaults) {
    // Before the first splash an absent audio key reads as off, while an absent music key reads as
    // on. The two switches have opposite fallbacks.
    EXPECT_FALSE(PreferenceManager::GetAudioStatus());
    EXPECT_TRUE(PreferenceManager::GetBgMusicStatus());
    PreferenceManager::ResetOnSplash();
    EXPECT_TRUE(PreferenceManager::GetAudioStatus());
    EXPECT_TRUE(PreferenceManager::GetVibrationStatus());
    EXPECT_TRUE(PreferenceManager::GetChatStatus());
    EXPECT_TRUE(PreferenceManager::GetEmojiStatus());
    EXPECT_TRUE(PreferenceManager::GetBgMusicStatus());
    // The splash writes no music key, so the true value just above comes from the fallback for an
    // absent key. Changing that fallback would turn music off on a new install.
    EXPECT_FALSE(store->HasKey(Constant::PK_ENABLE_BG_MUSIC));
    // The first splash leaves LUDO here, whereas the later splash below leaves NONE. The two paths
    // through ResetOnSplash must stay different.
    EXPECT_EQ(store->GetString(Constant::PK_GAME), "LUDO");
    EXPECT_EQ(store->GetString(Constant::PK_GAME_TYPE), "NONE");
    EXPECT_TRUE(PreferenceManager::GetDefaultSetting());

    // Later starts leave the user's switches alone and end with the game key at NONE.
    PreferenceManager::SetAudioStatus(EnableStatus::DISABLE);
    // Audio is now stored as off. Reopening with the same key box shows that the next splash
    // recognises an earlier run from stored data and does not write audio back to on.
    Restart(box);
    PreferenceManager::ResetOnSplash();
    EXPECT_FALSE(PreferenceManager::GetAudioStatus());
    EXPECT_EQ(store->GetString(Constant::PK_GAME), "NONE");
    EXPECT_EQ(PreferenceManager::GetGame(), Game::NONE);
}

TEST_F(Prefs, SwitchesAreIndependent) {
    PreferenceManager::ResetOnSplash();
    PreferenceManager::SetChatStatus(EnableStatus::DISABLE);
    EXPECT_FALSE(PreferenceManager::GetChatStatus());
    // Turning chat off must not touch the emoji key; the lines below check the opposite direction
    // too.
    EXPECT_TRUE(PreferenceManager::GetEmojiStatus());
    PreferenceManager::SetChatStatus(EnableStatus::ENABLE);
    PreferenceManager::SetEmojiStatus(EnableStatus::DISABLE);
    EXPECT_TRUE(PreferenceManager::GetChatStatus());
    EXPECT_FALSE(PreferenceManager::GetEmojiStatus());
    PreferenceManager::SetBgMusicStatus(EnableStatus::DISABLE);
    EXPECT_FALSE(PreferenceManager::GetBgMusicStatus());
    // Only the integer 1 reads as on.
    store->SetInt(Constant::PK_ENABLE_AUDIO, 2);
    EXPECT_FALSE(PreferenceManager::GetAudioStatus());
}

TEST_F(Prefs, LastGameProtocolReopensTheSetUpScreenOnce) {
    PreferenceManager::ResetOnSplash();
    // The game scene copies the settings record into the three keys.
    TableInfoModel t;
    t.game = Game::SNAKE_AND_LADDERS;
    t.gameType = GameType::COMPUTER;
    t.playType = PlayType::CASH;
    // The three values chosen differ from what absent keys give (NONE, NONE and FUN), so a write
    // that got lost cannot pass as a correct read.
    PreferenceManager::SetTableInfo(t);
    auto read = PreferenceManager::GetTableInfo();
    // Stops the test on a missing record, since the following lines dereference it.
    ASSERT_TRUE(read);
    PreferenceManager::SetGameType(read->gameType);
    PreferenceManager::SetGame(read->game);
    PreferenceManager::SetPlayType(read->playType);
    // The lobby reads them and resets.
    EXPECT_EQ(PreferenceManager::GetGameType(), GameType::COMPUTER);
    EXPECT_EQ(PreferenceManager::GetGame(), Game::SNAKE_AND_LADDERS);
    EXPECT_EQ(PreferenceManager::GetPlayType(), PlayType::CASH);
    // The two resets end differently: the game type goes to NONE but the game goes to LUDO. Code
    // that checks whether a screen should reopen therefore has to look at the game type, because
    // the game never becomes NONE here.
    PreferenceManager::ResetGameType();
    PreferenceManager::ResetGame();
    EXPECT_EQ(PreferenceManager::GetGameType(), GameType::NONE);
    EXPECT_EQ(PreferenceManager::GetGame(), Game::LUDO);
    // Stored by member name.
    EXPECT_EQ(store->GetString(Constant::PK_PLAY_TYPE), "CASH");
}

TEST_F(Prefs, AbsentOrBrokenEnumKeysReadAsDefaults) {
    // The play type falls back to FUN and the other two to NONE, so a missing key is
    // indistinguishable from a stored fallback value.
    EXPECT_EQ(PreferenceManager::GetPlayType(), PlayType::FUN);
    EXPECT_EQ(PreferenceManager::GetGame(), Game::NONE);
    EXPECT_EQ(PreferenceManager::GetGameType(), GameType::NONE);
    // A name that matches no member reads as the fallback instead of failing.
    store->SetString(Constant::PK_GAME_TYPE, "SOMETHING");
    EXPECT_EQ(PreferenceManager::GetGameType(), GameType::NONE);
    // Matching ignores case, so lower-case text written by some other route still finds the
    // member.
    store->SetString(Constant::PK_GAME, "snake_and_ladders");
    EXPECT_EQ(PreferenceManager::GetGame(), Game::SNAKE_AND_LADDERS);
}

TEST_F(Prefs, NullRecordsOnAnEmptyStore) {
    EXPECT_FALSE(PreferenceManager::GetUserProfile());
    EXPECT_FALSE(PreferenceManager::GetLoginCred());
    EXPECT_FALSE(PreferenceManager::GetGiftList());
    EXPECT_FALSE(PreferenceManager::GetTableInfo());
    EXPECT_FALSE(PreferenceManager::GetPlayersGameData());
    EXPECT_EQ(PreferenceManager::GetFcmToken(), "");
    EXPECT_FLOAT_EQ(PreferenceManager::GetScaleRatio(), 0.0f);
    // Never null: a fresh empty record.
    auto contact = PreferenceManager::GetContactUsData();
    // Comparing the JSON text checks the whole record at once, including members added later,
    // without listing them here.
    EXPECT_EQ(ToJson(contact), ToJson(ContactModel{}));
    EXPECT_FALSE(contact.Email);
    EXPECT_FALSE(contact.IsAddCoinVisible);
    // The HUD getter also hands back a record on an empty store, so callers test its members and
    // not the record itself.
    EXPECT_FALSE(PreferenceManager::GetHudData().WinR);
}

TEST_F(Prefs, RecordsThatAreNotValidJsonReadAsNull) {
    // Three different kinds of damage: text that is cut off, an object where a list is wanted, and
    // a list where an object is wanted. The first two give null, while the contact getter gives an
    // empty record.
    store->SetString(Constant::PK_GAME_DATA, "{broken");
    store->SetString(Constant::PK_PLAYERS_GAME_DATA, "{\"not\":\"a list\"}");
    store->SetString(Constant::KEY_CONTACT_US_DATA, "[]");
    EXPECT_FALSE(PreferenceManager::GetTableInfo());
    EXPECT_FALSE(PreferenceManager::GetPlayersGameData());
    EXPECT_FALSE(PreferenceManager::GetContactUsData().BaseUrl);
}

TEST_F(Prefs, LoginCredentials) {
    // The record is filled by position: the first value is MobNo and the third is Pin. Reordering
    // the model's members would silently change what these tests store.
    PreferenceManager::SaveLoginCred(LoginReqModel{"9876543210", std::nullopt, "pin1234a", std::nullopt, std::nullopt});
    auto cred = PreferenceManager::GetLoginCred();
    ASSERT_TRUE(cred);
    EXPECT_EQ(cred->MobNo, "9876543210");
    EXPECT_EQ(cred->Pin, "pin1234a");
    EXPECT_FALSE(cred->Email);

    // Saving no record overwrites the old one instead of removing the key. A caller must therefore
    // ask GetLoginCred whether credentials exist, because HasKey stays true.
    PreferenceManager::SaveLoginCred(std::nullopt);
    EXPECT_FALSE(PreferenceManager::GetLoginCred());
    EXPECT_TRUE(store->HasKey(Constant::PK_USER_CRED));  // holds the sealed literal null

    PreferenceManager::SaveLoginCred(LoginReqModel{"1", std::nullopt, "p", std::nullopt, std::nullopt});
    PreferenceManager::SetUserProfile(SampleProfile());
    // One reset clears the credentials as well as the profile, so it acts as a full logout for
    // these two records.
    PreferenceManager::ResetUserProfile();
    EXPECT_FALSE(PreferenceManager::GetLoginCred());
    EXPECT_FALSE(PreferenceManager::GetUserProfile());
}

TEST_F(Prefs, SetUserProfileRewritesHudData) {
    PreferenceManager::SetUserProfile(SampleProfile());
    // Nothing here wrote the HUD record directly; its values were taken from the profile by
    // SetUserProfile.
    auto hud = PreferenceManager::GetHudData();
    EXPECT_EQ(hud.Earnings, "1200");
    EXPECT_EQ(hud.GWon, "7");
    EXPECT_EQ(hud.WinR, "70%");
    EXPECT_EQ(hud.TwoPWin, "5");
    EXPECT_EQ(hud.FourPWin, "2");
    EXPECT_EQ(hud.PvtTblWin, "1");
    // The text is stored unchanged, members the record lacks included.
    PreferenceManager::SetUserProfile(R"({"UName":"Ravi","Extra":1})");
    EXPECT_EQ(store->GetString(Constant::PK_USER_PROFILE), R"({"UName":"Ravi","Extra":1})");
    EXPECT_EQ(PreferenceManager::GetUserProfile()->UName, "Ravi");
    // The new text has no GWon, and the HUD shows "0" instead of the earlier "7". The HUD record
    // is rebuilt from each new profile, not merged with the old one.
    EXPECT_EQ(PreferenceManager::GetHudData().GWon, "0");
}

TEST_F(Prefs, UpdateUserProfileWithOnlyCoins) {
    PreferenceManager::SetUserProfile(SampleProfile());
    ProfileUpdate u;
    // The update carries the amount as text, and the profile holds it as a number: "250.5" becomes
    // 250.5.
    u.Coins = "250.5";
    u.UName = "   ";  // blank: ignored
    ASSERT_TRUE(PreferenceManager::UpdateUserProfile(u));
    auto p = PreferenceManager::GetUserProfile();
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->Coins, 250.5);
    EXPECT_EQ(p->UName, "Asha");
    EXPECT_EQ(p->PPic, "https://pics.example/asha.png");
    EXPECT_EQ(p->GWon, "7");

    ProfileUpdate stats;
    stats.GWon = "8";
    stats.WinR = "72%";
    stats.FunCoins = "1000";
    // Text that is no number is skipped for this member alone. The balance stays at 250.5 while
    // GWon, WinR and FunCoins from the same update are still applied.
    stats.Coins = "not a number";
    PreferenceManager::UpdateUserProfile(stats);
    EXPECT_EQ(PreferenceManager::GetHudData().GWon, "8");
    EXPECT_EQ(PreferenceManager::GetHudData().WinR, "72%");
    EXPECT_DOUBLE_EQ(PreferenceManager::GetUserProfile()->FunCoins, 1000);
    EXPECT_DOUBLE_EQ(PreferenceManager::GetUserProfile()->Coins, 250.5);
}

TEST_F(Prefs, KycApprovalSurvivesLaterUpdates) {
    PreferenceManager::SetUserProfile(SampleProfile());
    ProfileUpdate approve;
    approve.IsKYC = true;
    PreferenceManager::UpdateUserProfile(approve);
    EXPECT_TRUE(PreferenceManager::GetUserProfile()->IsKYC);
    ProfileUpdate balance;
    // This update leaves IsKYC untouched, and an untouched flag must not be read as taking the
    // approval back.
    balance.Coins = "5";
    PreferenceManager::UpdateUserProfile(balance);
    EXPECT_TRUE(PreferenceManager::GetUserProfile()->IsKYC);
}

TEST_F(Prefs, UpdateWithoutAStoredProfileDoesNothing) {
    ProfileUpdate u;
    u.Coins = "5";
    // With no stored profile there is nothing to merge into, so the call reports false and does
    // not create a partial record.
    EXPECT_FALSE(PreferenceManager::UpdateUserProfile(u));
    EXPECT_FALSE(PreferenceManager::GetUserProfile());
}

TEST_F(Prefs, WritesThatCannotBeStoredAreReportedAndChangeNothing) {
    PreferenceManager::SetGame(Game::LUDO);
    PreferenceManager::SetUserProfile(SampleProfile());
    // The manager refers to the old store, so it must go before that store is replaced on the next
    // line.
    prefs.reset();
    store = KeyValueStore::Open(dir.File("prefs.db"), box, nullptr, KeyValueStore::Options{50});
    prefs = std::make_unique<PreferenceManager>(*store);

    // Another instance holds the database longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write. Until
    // the COMMIT below, writes from the store's own connection find the database busy.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ProfileUpdate coins;
    coins.Coins = "5";
    // Each write is kept as a callable with a name so the same list can run twice, first under the
    // lock and then without it. The order matters in the second run: UpdateUserProfile needs a
    // stored profile, so it has to come before ResetUserProfile.
    const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
        {"SetGame", [] { return PreferenceManager::SetGame(Game::SNAKE_AND_LADDERS); }},
        {"SetTableInfo", [] { return PreferenceManager::SetTableInfo(TableInfoModel{}); }},
        {"SetPlayersGameData", [] { return PreferenceManager::SetPlayersGameData(std::vector<LPlayerData>(2)); }},
        {"SetAudioStatus", [] { return PreferenceManager::SetAudioStatus(EnableStatus::ENABLE); }},
        {"SaveLoginCred", [] { return PreferenceManager::SaveLoginCred(std::nullopt); }},
        {"UpdateUserProfile", [&] { return PreferenceManager::UpdateUserProfile(coins); }},
        {"ResetUserProfile", [] { return PreferenceManager::ResetUserProfile(); }},
        {"SetContactUsData", [] { return PreferenceManager::SetContactUsData(R"({"Email":"x"})"); }},
        {"InitDefaultSetting", [] { return PreferenceManager::InitDefaultSetting(); }},
    };
    // The name is printed on failure, since the loop would otherwise not show which write
    // misreported.
    for (const auto& [name, write] : writes) EXPECT_FALSE(write()) << name;
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The refused writes must leave the earlier state: LUDO, no table record, audio never stored
    // and so off, and a balance of 100 instead of 5.
    EXPECT_EQ(PreferenceManager::GetGame(), Game::LUDO);
    EXPECT_FALSE(PreferenceManager::GetTableInfo());
    EXPECT_FALSE(PreferenceManager::GetAudioStatus());
    EXPECT_DOUBLE_EQ(PreferenceManager::GetUserProfile()->Coins, 100);
    // The same calls now succeed on the same store object, which shows that the lock caused the
    // refusals and that a refused write leaves the store usable.
    for (const auto& [name, write] : writes) EXPECT_TRUE(write()) << name;
}

TEST_F(Prefs, ContactRecordDropsUnknownMembers) {
    ASSERT_TRUE(PreferenceManager::SetContactUsData(
        R"({"Email":"help@example.com","Secret":"x","BaseUrl":"https://api.example","IsAddCoinVisible":true})"));
    std::string stored = store->GetString(Constant::KEY_CONTACT_US_DATA, "");
    // The text is parsed into the record and written again from its known members, so a member the
    // record lacks never reaches the store. SetUserProfile with text behaves differently and keeps
    // its input as it is.
    EXPECT_EQ(stored.find("Secret"), std::string::npos);
    auto c = PreferenceManager::GetContactUsData();
    EXPECT_EQ(c.Email, "help@example.com");
    EXPECT_EQ(c.BaseUrl, "https://api.example");
    EXPECT_TRUE(c.IsAddCoinVisible);
    // Unparseable text is refused before anything is written, so the previous record remains.
    EXPECT_FALSE(PreferenceManager::SetContactUsData("garbage"));
    EXPECT_EQ(PreferenceManager::GetContactUsData().Email, "help@example.com");
}

TEST_F(Prefs, GiftListAndSeatList) {
    PreferenceManager::SetGiftList(R"([{"Id":"1","Name":"Cap","Pic":"p","Cost":"50"},{"Id":"2"}])");
    auto gifts = PreferenceManager::GetGiftList();
    ASSERT_TRUE(gifts);
    ASSERT_EQ(gifts->size(), 2u);
    EXPECT_EQ((*gifts)[0].Cost, "50");
    // A member missing from one list entry is null in that entry, and the entry itself is kept.
    EXPECT_FALSE((*gifts)[1].Name);
    PreferenceManager::ClearGiftList();
    EXPECT_FALSE(PreferenceManager::GetGiftList());

    std::vector<LPlayerData> seats(3);
    for (int i = 0; i < 3; ++i) {
        // Each seat carries its own index, and the first alone is no bot, so a lost or reordered
        // entry shows up on reading.
        seats[static_cast<std::size_t>(i)].Pos = i;
        seats[static_cast<std::size_t>(i)].IsBot = i > 0;
    }
    PreferenceManager::SetPlayersGameData(seats);
    auto back = PreferenceManager::GetPlayersGameData();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_TRUE((*back)[2].IsBot);
    EXPECT_EQ((*back)[2].Pos, 2);
}

TEST_F(Prefs, EveryReadParsesTheStoredTextAgain) {
    TableInfoModel t;
    t.BetAmount = 10;
    PreferenceManager::SetTableInfo(t);
    auto a = PreferenceManager::GetTableInfo();
    // Changes the caller's own copy. The next read still gives 10, so an edit takes effect only
    // after SetTableInfo is called again.
    a->BetAmount = 99;
    EXPECT_DOUBLE_EQ(PreferenceManager::GetTableInfo()->BetAmount, 10);
    // Writes beneath the manager. Reading 20 afterwards shows that it keeps no parsed copy that
    // could go stale.
    store->SetString(Constant::PK_GAME_DATA, R"({"BetAmount":20})");
    EXPECT_DOUBLE_EQ(PreferenceManager::GetTableInfo()->BetAmount, 20);
}

TEST_F(Prefs, PinNeverReachesTheDatabaseFileInClear) {
    PreferenceManager::SetUserProfile(SampleProfile());
    PreferenceManager::SaveLoginCred(LoginReqModel{"9876543210", std::nullopt, "Cred-Pin-9931", std::nullopt, std::nullopt});
    // This token is stored unsealed and serves as the control: finding it in the bytes proves that
    // the search sees freshly written data. Without it, the missing pins below would prove little.
    PreferenceManager::SetFcmToken("token-visible-marker");
    std::string bytes = DiskBytes();
    EXPECT_NE(bytes.find("token-visible-marker"), std::string::npos);
    EXPECT_EQ(bytes.find("Secret-Pin-4821"), std::string::npos);
    EXPECT_EQ(bytes.find("Cred-Pin-9931"), std::string::npos);
    EXPECT_EQ(bytes.find("9876543210"), std::string::npos);
    store->Save();
    // The search is repeated because Save may change which bytes are in the two files.
    EXPECT_EQ(DiskBytes().find("Cred-Pin-9931"), std::string::npos);
    // And after a restart they read back.
    Restart(box);
    EXPECT_EQ(PreferenceManager::GetLoginCred()->Pin, "Cred-Pin-9931");
    EXPECT_EQ(PreferenceManager::GetUserProfile()->Pin, "Secret-Pin-4821");
}

TEST_F(Prefs, SecretsUnderAnotherKeyFileReadAsMissing) {
    PreferenceManager::SetUserProfile(SampleProfile());
    PreferenceManager::SaveLoginCred(LoginReqModel{"9876543210", std::nullopt, "pin", std::nullopt, std::nullopt});
    PreferenceManager::SetFcmToken("tok");
    // Opens the same database with a different 32-byte key. The sealed records can no longer be
    // opened and read as missing, while the unsealed token is unaffected.
    Restart(std::shared_ptr<const SecretBox>(SecretBox::FromKey(pellino::platform::Bytes(32, 9))));
    EXPECT_FALSE(PreferenceManager::GetUserProfile());
    EXPECT_FALSE(PreferenceManager::GetLoginCred());
    EXPECT_EQ(PreferenceManager::GetFcmToken(), "tok");
    // A new login simply replaces them.
    PreferenceManager::SaveLoginCred(LoginReqModel{"1", std::nullopt, "p", std::nullopt, std::nullopt});
    EXPECT_EQ(PreferenceManager::GetLoginCred()->MobNo, "1");
}
