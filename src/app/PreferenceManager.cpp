/*
 * Keeps profile, login, settings and game hand-off values in one key-value store and turns stored
 * texts back into models on each read. The static methods reach the store through the live
 * instance, so one must exist before they are called. Records pass through ReadRecord or ReadList,
 * enums through ReadEnum and switches through GetSwitch, which decide what absent or damaged
 * values mean. Writes that belong together run inside WriteTogether. Beside the store reference,
 * the instance remembers only which keys were already reported as unreadable.
 */
#include "app/PreferenceManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "app/Constant.h"
#include "app/Extensions.h"
#include "platform/prefs/KeyValueStore.h"

namespace pellino::app {

PreferenceManager::PreferenceManager(platform::KeyValueStore& store) : store_(store) {
    // These two hold the user's PIN; the store seals them before they reach the disk.
    store_.MarkSecret(std::string(Constant::PK_USER_CRED));
    store_.MarkSecret(std::string(Constant::PK_USER_PROFILE));
}

PreferenceManager::~PreferenceManager() = default;

platform::KeyValueStore& PreferenceManager::Store() { return Instance().store_; }

// Warns once per key for the life of the instance, because reads parse the stored text again and a
// damaged value would otherwise fill the log on each call.
void PreferenceManager::ReportUnreadable(std::string_view key) {
    auto& reported = Instance().reported_;
    if (std::find(reported.begin(), reported.end(), key) != reported.end()) return;
    reported.emplace_back(key);
    spdlog::warn("PreferenceManager::stored value of {} is not readable; treated as missing", key);
}

// An absent, empty or unparsable value gives nullopt, so callers cannot tell these cases apart;
// only unparsable text is logged.
template <class T>
std::optional<T> PreferenceManager::ReadRecord(std::string_view key) {
    auto text = Store().GetString(key);
    if (!text || Extensions::IsNullOrEmpty(*text)) return std::nullopt;
    auto record = ParseRecord<T>(*text);
    // The text "null" is what SaveLoginCred writes for no credentials, so it counts as a missing
    // record and is not reported.
    if (!record && Extensions::Trim(*text) != "null") ReportUnreadable(key);
    return record;
}

template <class T>
std::optional<std::vector<T>> PreferenceManager::ReadList(std::string_view key) {
    auto text = Store().GetString(key);
    if (!text || Extensions::IsNullOrEmpty(*text)) return std::nullopt;
    auto list = ParseRecordList<T>(*text);
    if (!list && Extensions::Trim(*text) != "null") ReportUnreadable(key);
    return list;
}

// ---- profile and login ----

std::optional<UserProfileModel> PreferenceManager::GetUserProfile() {
    return ReadRecord<UserProfileModel>(Constant::PK_USER_PROFILE);
}

// The raw text is stored before it is parsed, so the result tells about storage and not about
// content: text that does not parse is kept, returns true and leaves the HUD record as it was.
// With a valid profile, false can also mean that the profile was written and the HUD record was
// not.
bool PreferenceManager::SetUserProfile(std::string_view json) {
    if (!Store().SetString(Constant::PK_USER_PROFILE, json)) return false;
    auto profile = ParseRecord<UserProfileModel>(json);
    if (!profile) {
        ReportUnreadable(Constant::PK_USER_PROFILE);
        return true;
    }
    HudDataModel hud;
    hud.Earnings = profile->Earnings;
    hud.FourPWin = profile->FourPWin;
    hud.GWon = profile->GWon;
    hud.PvtTblWin = profile->PvtTblWin;
    hud.TwoPWin = profile->TwoPWin;
    hud.WinR = profile->WinR;
    return Store().SetString(Constant::KEY_USER_HUD_DATA, ToJson(hud));
}

// Goes through the text overload so that the HUD record is rewritten here too.
bool PreferenceManager::SetUserProfile(const UserProfileModel& profile) { return SetUserProfile(ToJson(profile)); }

// Reads the whole profile, lays the given fields over it and stores it again, which also refreshes
// the HUD record. With no readable profile it returns false and writes nothing.
bool PreferenceManager::UpdateUserProfile(const ProfileUpdate& u) {
    auto profile = GetUserProfile();
    if (!profile) {
        spdlog::warn("PreferenceManager::UpdateUserProfile without a stored profile");
        return false;
    }
    auto apply = [](const NullableString& from, NullableString& to) {
        if (!Extensions::IsNullOrEmpty(from)) to = from;
    };
    auto applyNumber = [](const NullableString& from, double& to) {
        if (Extensions::IsNullOrEmpty(from)) return;
        // Text that does not parse as a number keeps the old value: with 250 coins stored, an
        // update of "abc" leaves 250.
        if (auto d = Extensions::ParseNumber(*from)) to = *d;
    };
    apply(u.PPic, profile->PPic);
    apply(u.UName, profile->UName);
    apply(u.UserId, profile->UserId);
    apply(u.CountryId, profile->CountryId);
    apply(u.Earnings, profile->Earnings);
    applyNumber(u.Coins, profile->Coins);
    apply(u.GWon, profile->GWon);
    apply(u.WinR, profile->WinR);
    apply(u.TwoPWin, profile->TwoPWin);
    apply(u.FourPWin, profile->FourPWin);
    apply(u.PvtTblWin, profile->PvtTblWin);
    if (u.IsKYC) profile->IsKYC = true;
    apply(u.RefferalCode, profile->RefferalCode);
    apply(u.FcmToken, profile->FcmToken);
    // MinWithdrawalAmt is accepted but the server's own value stays.
    applyNumber(u.FunCoins, profile->FunCoins);
    return SetUserProfile(*profile);
}

HudDataModel PreferenceManager::GetHudData() {
    return ReadRecord<HudDataModel>(Constant::KEY_USER_HUD_DATA).value_or(HudDataModel{});
}

bool PreferenceManager::ResetUserProfile() {
    // Both keys go in one transaction, so a login does not remain without its profile or the
    // reverse.
    return WriteTogether(
        [] { return Store().DeleteKey(Constant::PK_USER_CRED) && Store().DeleteKey(Constant::PK_USER_PROFILE); });
}

// Forgetting credentials overwrites them with "null" instead of deleting the key; GetLoginCred
// then returns nullopt without a warning.
bool PreferenceManager::SaveLoginCred(const std::optional<LoginReqModel>& data) {
    return Store().SetString(Constant::PK_USER_CRED, data ? ToJson(*data) : std::string("null"));
}

std::optional<LoginReqModel> PreferenceManager::GetLoginCred() { return ReadRecord<LoginReqModel>(Constant::PK_USER_CRED); }

bool PreferenceManager::SetFcmToken(std::string_view token) { return Store().SetString(Constant::PK_FCM_TOKEN, token); }

std::string PreferenceManager::GetFcmToken() { return Store().GetString(Constant::PK_FCM_TOKEN, ""); }

// ---- server configuration ----

bool PreferenceManager::SetContactUsData(std::string_view json) {
    auto contact = ParseRecord<ContactModel>(json);
    if (!contact) {
        spdlog::warn("PreferenceManager::contact record is not a JSON object; kept the stored one");
        return false;
    }
    return Store().SetString(Constant::KEY_CONTACT_US_DATA, ToJson(*contact));
}

ContactModel PreferenceManager::GetContactUsData() {
    return ReadRecord<ContactModel>(Constant::KEY_CONTACT_US_DATA).value_or(ContactModel{});
}

// Stored without parsing; malformed text shows up only when GetGiftList returns nullopt.
bool PreferenceManager::SetGiftList(std::string_view json) { return Store().SetString(Constant::PK_GIFT_LIST, json); }

std::optional<std::vector<GiftModel>> PreferenceManager::GetGiftList() { return ReadList<GiftModel>(Constant::PK_GIFT_LIST); }

bool PreferenceManager::ClearGiftList() { return Store().DeleteKey(Constant::PK_GIFT_LIST); }

bool PreferenceManager::SetScaleRatio(float ratio) { return Store().SetFloat(Constant::PK_SCALE_RATIO, ratio); }

float PreferenceManager::GetScaleRatio() { return Store().GetFloat(Constant::PK_SCALE_RATIO, 0.0f); }

// ---- game hand-off ----

bool PreferenceManager::SetTableInfo(std::string_view json) { return Store().SetString(Constant::PK_GAME_DATA, json); }

bool PreferenceManager::SetTableInfo(const TableInfoModel& table) { return SetTableInfo(ToJson(table)); }

std::optional<TableInfoModel> PreferenceManager::GetTableInfo() { return ReadRecord<TableInfoModel>(Constant::PK_GAME_DATA); }

bool PreferenceManager::SetPlayersGameData(std::string_view json) {
    return Store().SetString(Constant::PK_PLAYERS_GAME_DATA, json);
}

bool PreferenceManager::SetPlayersGameData(const std::vector<LPlayerData>& players) {
    return SetPlayersGameData(ToJson(players));
}

std::optional<std::vector<LPlayerData>> PreferenceManager::GetPlayersGameData() {
    return ReadList<LPlayerData>(Constant::PK_PLAYERS_GAME_DATA);
}

namespace {
// Enums are stored by member name, not number, so reordering an enum keeps old values readable,
// while renaming a member makes them read as the fallback. An absent key is silent; an unknown
// name is logged on each read.
template <class E>
E ReadEnum(platform::KeyValueStore& store, std::string_view key, E fallback) {
    auto text = store.GetString(key);
    if (!text) return fallback;
    if (auto e = EnumFromName<E>(*text)) return *e;
    spdlog::warn("PreferenceManager::{} holds no member name; read as {}", key, EnumToString(fallback));
    return fallback;
}
}  // namespace

bool PreferenceManager::SetGame(Game game) { return Store().SetString(Constant::PK_GAME, EnumToString(game)); }
Game PreferenceManager::GetGame() { return ReadEnum(Store(), Constant::PK_GAME, Game::NONE); }
bool PreferenceManager::SetPlayType(PlayType type) { return Store().SetString(Constant::PK_PLAY_TYPE, EnumToString(type)); }
PlayType PreferenceManager::GetPlayType() { return ReadEnum(Store(), Constant::PK_PLAY_TYPE, PlayType::FUN); }
bool PreferenceManager::SetGameType(GameType type) { return Store().SetString(Constant::PK_GAME_TYPE, EnumToString(type)); }
GameType PreferenceManager::GetGameType() { return ReadEnum(Store(), Constant::PK_GAME_TYPE, GameType::NONE); }
bool PreferenceManager::ResetGame() { return SetGame(Game::LUDO); }
bool PreferenceManager::ResetGameType() { return SetGameType(GameType::NONE); }

// ---- switches ----

namespace {
bool SetSwitch(platform::KeyValueStore& store, std::string_view key, EnableStatus s) {
    return store.SetInt(key, EnumValue(s));
}
// The absent argument is the raw number to assume for a missing key. Only the value of ENABLE
// reads as true; any other stored number reads as off.
bool GetSwitch(platform::KeyValueStore& store, std::string_view key, int absent) {
    return store.GetInt(key, absent) == EnumValue(EnableStatus::ENABLE);
}
}  // namespace

bool PreferenceManager::SetAudioStatus(EnableStatus s) { return SetSwitch(Store(), Constant::PK_ENABLE_AUDIO, s); }
bool PreferenceManager::SetBgMusicStatus(EnableStatus s) { return SetSwitch(Store(), Constant::PK_ENABLE_BG_MUSIC, s); }
bool PreferenceManager::SetVibrationStatus(EnableStatus s) { return SetSwitch(Store(), Constant::PK_ENABLE_VIBRATION, s); }
bool PreferenceManager::SetChatStatus(EnableStatus s) { return SetSwitch(Store(), Constant::PK_ENABLE_CHAT, s); }
bool PreferenceManager::SetEmojiStatus(EnableStatus s) { return SetSwitch(Store(), Constant::PK_ENABLE_EMOJI, s); }
bool PreferenceManager::SetDefaultSetting(EnableStatus s) { return SetSwitch(Store(), Constant::PK_INIT_DEFAULT_SETTING, s); }
std::uint64_t PreferenceManager::ChangeCount() { return Instance().store_.ChangeCount(); }

bool PreferenceManager::GetAudioStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_AUDIO, 0); }
// The 1 reads as enabled only as long as EnableStatus::ENABLE has that value.
bool PreferenceManager::GetBgMusicStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_BG_MUSIC, 1); }
bool PreferenceManager::GetVibrationStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_VIBRATION, 0); }
bool PreferenceManager::GetChatStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_CHAT, 0); }
bool PreferenceManager::GetEmojiStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_EMOJI, 0); }
bool PreferenceManager::GetDefaultSetting() { return GetSwitch(Store(), Constant::PK_INIT_DEFAULT_SETTING, 0); }

bool PreferenceManager::InitDefaultSetting() {
    // The switch doubles as a first-run marker: once set, later starts leave the user's own
    // choices alone.
    if (GetDefaultSetting()) return true;
    // One transaction: a kill half-way never leaves the first-run switch set over missing defaults.
    return WriteTogether([] {
        // The chain stops at the first failed write, and the marker is last in it, so it is
        // written only after the defaults before it succeeded.
        return ResetGame() && ResetGameType() && SetAudioStatus(EnableStatus::ENABLE) &&
               SetVibrationStatus(EnableStatus::ENABLE) && SetChatStatus(EnableStatus::ENABLE) &&
               SetEmojiStatus(EnableStatus::ENABLE) &&
               // Background music is left unwritten: it reads as enabled while absent.
               SetDefaultSetting(EnableStatus::ENABLE);
    });
}

bool PreferenceManager::ResetOnSplash() {
    // The last write wins: ResetGame stores LUDO, then SetGame stores NONE. On a first run
    // InitDefaultSetting afterwards puts LUDO back; on later starts it returns early and the game
    // stays NONE.
    bool ok = ResetGame() && ResetGameType() && SetGame(Game::NONE);
    // InitDefaultSetting stands first so that a failed reset does not keep the defaults from being
    // written.
    return InitDefaultSetting() && ok;
}

bool PreferenceManager::WriteTogether(const std::function<bool()>& writes) { return Store().WriteTogether(writes); }

}  // namespace pellino::app
