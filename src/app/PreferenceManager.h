#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Enums.h"
#include "app/SingleInstance.h"
#include "app/models/ContactModel.h"
#include "app/models/GiftModel.h"
#include "app/models/HudDataModel.h"
#include "app/models/LPlayerData.h"
#include "app/models/LoginReqModel.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"

namespace pellino::platform {
class KeyValueStore;
}

namespace pellino::app {

// The profile fields that UpdateUserProfile may replace. A field left null, empty or blank keeps
// the stored value. Coins and FunCoins are decimal number texts.
struct ProfileUpdate {
    NullableString PPic, UName, UserId, CountryId, Earnings, Coins, GWon, WinR, TwoPWin, FourPWin, PvtTblWin;
    // True records an approved identity verification; false leaves the stored flag as it is
    // (callers pass false on every balance, picture or name update).
    bool IsKYC = false;
    NullableString RefferalCode, FcmToken, MinWithdrawalAmt, FunCoins;
};

// Everything that must survive a restart or a change of scene, over the platform's key-value
// store. Stateless: every read parses the stored text again and every write goes to the store
// at once. The operations are static and act on the live instance, which the composition root
// (or a test) creates over a store; the remembered login and the profile are sealed at rest.
// Every setter returns false when the value could not be stored (a full or read-only disk, a
// database locked by another program beyond the store's wait); the store logs the cause.
class PreferenceManager : public SingleInstance<PreferenceManager> {
public:
    explicit PreferenceManager(platform::KeyValueStore& store);
    ~PreferenceManager();

    // Profile and login.
    static std::optional<UserProfileModel> GetUserProfile();
    // Stores the text unchanged and rewrites the panel statistics ("HudData") from it.
    static bool SetUserProfile(std::string_view json);
    static bool SetUserProfile(const UserProfileModel& profile);
    // False when no profile is stored (nothing to update).
    static bool UpdateUserProfile(const ProfileUpdate& update);
    static HudDataModel GetHudData();
    static bool ResetUserProfile();
    // nullopt remembers no credentials.
    static bool SaveLoginCred(const std::optional<LoginReqModel>& data);
    static std::optional<LoginReqModel> GetLoginCred();
    static bool SetFcmToken(std::string_view token);
    static std::string GetFcmToken();

    // Server configuration.
    // Stores the record re-serialised (members the record lacks are dropped); false for text
    // that is no JSON object (or a failed write), which leaves the stored record as it was.
    static bool SetContactUsData(std::string_view json);
    static ContactModel GetContactUsData();
    static bool SetGiftList(std::string_view json);
    static std::optional<std::vector<GiftModel>> GetGiftList();
    static bool ClearGiftList();
    static bool SetScaleRatio(float ratio);
    static float GetScaleRatio();

    // Runs the writes as one transaction: records that belong together (a table and its seats)
    // are all stored or none is. False when any write failed.
    static bool WriteTogether(const std::function<bool()>& writes);

    // Game hand-off.
    static bool SetTableInfo(std::string_view json);
    static bool SetTableInfo(const TableInfoModel& table);
    static std::optional<TableInfoModel> GetTableInfo();
    static bool SetPlayersGameData(std::string_view json);
    static bool SetPlayersGameData(const std::vector<LPlayerData>& players);
    static std::optional<std::vector<LPlayerData>> GetPlayersGameData();
    static bool SetGame(Game game);
    // An absent or unreadable value reads as Game::NONE (which the lobby treats as Ludo).
    static Game GetGame();
    static bool SetPlayType(PlayType type);
    static PlayType GetPlayType();  // FUN when absent
    static bool SetGameType(GameType type);
    // An absent or unreadable value reads as GameType::NONE.
    static GameType GetGameType();
    static bool ResetGame();      // stores LUDO
    static bool ResetGameType();  // stores NONE

    // Switches.
    static bool SetAudioStatus(EnableStatus s);
    static bool SetBgMusicStatus(EnableStatus s);
    static bool SetVibrationStatus(EnableStatus s);
    static bool SetChatStatus(EnableStatus s);
    static bool SetEmojiStatus(EnableStatus s);
    static bool SetDefaultSetting(EnableStatus s);
    static bool GetAudioStatus();
    // Changes made to the stored values so far (see KeyValueStore::ChangeCount).
    static std::uint64_t ChangeCount();
    static bool GetBgMusicStatus();  // enabled while absent
    static bool GetVibrationStatus();
    static bool GetChatStatus();
    static bool GetEmojiStatus();
    static bool GetDefaultSetting();
    // First run only: game LUDO, game type NONE, sound, vibration, chat and emoji on.
    static bool InitDefaultSetting();

    // The splash's reset of the hand-off keys on every start, followed by the first-run defaults.
    static bool ResetOnSplash();

private:
    static platform::KeyValueStore& Store();
    template <class T>
    static std::optional<T> ReadRecord(std::string_view key);
    template <class T>
    static std::optional<std::vector<T>> ReadList(std::string_view key);
    static void ReportUnreadable(std::string_view key);

    platform::KeyValueStore& store_;
    std::vector<std::string> reported_;
};

}  // namespace pellino::app
