#pragma once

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
class PreferenceManager : public SingleInstance<PreferenceManager> {
public:
    explicit PreferenceManager(platform::KeyValueStore& store);
    ~PreferenceManager();

    // Profile and login.
    static std::optional<UserProfileModel> GetUserProfile();
    // Stores the text unchanged and rewrites the panel statistics ("HudData") from it.
    static void SetUserProfile(std::string_view json);
    static void SetUserProfile(const UserProfileModel& profile);
    // False when no profile is stored (nothing to update).
    static bool UpdateUserProfile(const ProfileUpdate& update);
    static HudDataModel GetHudData();
    static void ResetUserProfile();
    // nullopt remembers no credentials.
    static void SaveLoginCred(const std::optional<LoginReqModel>& data);
    static std::optional<LoginReqModel> GetLoginCred();
    static void SetFcmToken(std::string_view token);
    static std::string GetFcmToken();

    // Server configuration.
    // Stores the record re-serialised (members the record lacks are dropped); false for text
    // that is no JSON object, which leaves the stored record as it was.
    static bool SetContactUsData(std::string_view json);
    static ContactModel GetContactUsData();
    static void SetGiftList(std::string_view json);
    static std::optional<std::vector<GiftModel>> GetGiftList();
    static void ClearGiftList();
    static void SetScaleRatio(float ratio);
    static float GetScaleRatio();

    // Game hand-off.
    static void SetTableInfo(std::string_view json);
    static void SetTableInfo(const TableInfoModel& table);
    static std::optional<TableInfoModel> GetTableInfo();
    static void SetPlayersGameData(std::string_view json);
    static void SetPlayersGameData(const std::vector<LPlayerData>& players);
    static std::optional<std::vector<LPlayerData>> GetPlayersGameData();
    static void SetGame(Game game);
    // An absent or unreadable value reads as Game::NONE (which the lobby treats as Ludo).
    static Game GetGame();
    static void SetPlayType(PlayType type);
    static PlayType GetPlayType();  // FUN when absent
    static void SetGameType(GameType type);
    // An absent or unreadable value reads as GameType::NONE.
    static GameType GetGameType();
    static void ResetGame();      // stores LUDO
    static void ResetGameType();  // stores NONE

    // Switches.
    static void SetAudioStatus(EnableStatus s);
    static void SetBgMusicStatus(EnableStatus s);
    static void SetVibrationStatus(EnableStatus s);
    static void SetChatStatus(EnableStatus s);
    static void SetEmojiStatus(EnableStatus s);
    static void SetDefaultSetting(EnableStatus s);
    static bool GetAudioStatus();
    // Changes made to the stored values so far (see KeyValueStore::ChangeCount).
    static std::uint64_t ChangeCount();
    static bool GetBgMusicStatus();  // enabled while absent
    static bool GetVibrationStatus();
    static bool GetChatStatus();
    static bool GetEmojiStatus();
    static bool GetDefaultSetting();
    // First run only: game LUDO, game type NONE, sound, vibration, chat and emoji on.
    static void InitDefaultSetting();

    // The splash's reset of the hand-off keys on every start, followed by the first-run defaults.
    static void ResetOnSplash();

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
