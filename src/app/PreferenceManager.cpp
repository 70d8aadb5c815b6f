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

void PreferenceManager::ReportUnreadable(std::string_view key) {
    auto& reported = Instance().reported_;
    if (std::find(reported.begin(), reported.end(), key) != reported.end()) return;
    reported.emplace_back(key);
    spdlog::warn("PreferenceManager::stored value of {} is not readable; treated as missing", key);
}

template <class T>
std::optional<T> PreferenceManager::ReadRecord(std::string_view key) {
    auto text = Store().GetString(key);
    if (!text || Extensions::IsNullOrEmpty(*text)) return std::nullopt;
    auto record = ParseRecord<T>(*text);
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

void PreferenceManager::SetUserProfile(std::string_view json) {
    Store().SetString(Constant::PK_USER_PROFILE, json);
    auto profile = ParseRecord<UserProfileModel>(json);
    if (!profile) {
        ReportUnreadable(Constant::PK_USER_PROFILE);
        return;
    }
    HudDataModel hud;
    hud.Earnings = profile->Earnings;
    hud.FourPWin = profile->FourPWin;
    hud.GWon = profile->GWon;
    hud.PvtTblWin = profile->PvtTblWin;
    hud.TwoPWin = profile->TwoPWin;
    hud.WinR = profile->WinR;
    Store().SetString(Constant::KEY_USER_HUD_DATA, ToJson(hud));
}

void PreferenceManager::SetUserProfile(const UserProfileModel& profile) { SetUserProfile(ToJson(profile)); }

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
    SetUserProfile(*profile);
    return true;
}

HudDataModel PreferenceManager::GetHudData() {
    return ReadRecord<HudDataModel>(Constant::KEY_USER_HUD_DATA).value_or(HudDataModel{});
}

void PreferenceManager::ResetUserProfile() {
    Store().DeleteKey(Constant::PK_USER_CRED);
    Store().DeleteKey(Constant::PK_USER_PROFILE);
}

void PreferenceManager::SaveLoginCred(const std::optional<LoginReqModel>& data) {
    Store().SetString(Constant::PK_USER_CRED, data ? ToJson(*data) : std::string("null"));
}

std::optional<LoginReqModel> PreferenceManager::GetLoginCred() { return ReadRecord<LoginReqModel>(Constant::PK_USER_CRED); }

void PreferenceManager::SetFcmToken(std::string_view token) { Store().SetString(Constant::PK_FCM_TOKEN, token); }

std::string PreferenceManager::GetFcmToken() { return Store().GetString(Constant::PK_FCM_TOKEN, ""); }

// ---- server configuration ----

bool PreferenceManager::SetContactUsData(std::string_view json) {
    auto contact = ParseRecord<ContactModel>(json);
    if (!contact) {
        spdlog::warn("PreferenceManager::contact record is not a JSON object; kept the stored one");
        return false;
    }
    Store().SetString(Constant::KEY_CONTACT_US_DATA, ToJson(*contact));
    return true;
}

ContactModel PreferenceManager::GetContactUsData() {
    return ReadRecord<ContactModel>(Constant::KEY_CONTACT_US_DATA).value_or(ContactModel{});
}

void PreferenceManager::SetGiftList(std::string_view json) { Store().SetString(Constant::PK_GIFT_LIST, json); }

std::optional<std::vector<GiftModel>> PreferenceManager::GetGiftList() { return ReadList<GiftModel>(Constant::PK_GIFT_LIST); }

void PreferenceManager::ClearGiftList() { Store().DeleteKey(Constant::PK_GIFT_LIST); }

void PreferenceManager::SetScaleRatio(float ratio) { Store().SetFloat(Constant::PK_SCALE_RATIO, ratio); }

float PreferenceManager::GetScaleRatio() { return Store().GetFloat(Constant::PK_SCALE_RATIO, 0.0f); }

// ---- game hand-off ----

void PreferenceManager::SetTableInfo(std::string_view json) { Store().SetString(Constant::PK_GAME_DATA, json); }

void PreferenceManager::SetTableInfo(const TableInfoModel& table) { SetTableInfo(ToJson(table)); }

std::optional<TableInfoModel> PreferenceManager::GetTableInfo() { return ReadRecord<TableInfoModel>(Constant::PK_GAME_DATA); }

void PreferenceManager::SetPlayersGameData(std::string_view json) {
    Store().SetString(Constant::PK_PLAYERS_GAME_DATA, json);
}

void PreferenceManager::SetPlayersGameData(const std::vector<LPlayerData>& players) {
    SetPlayersGameData(ToJson(players));
}

std::optional<std::vector<LPlayerData>> PreferenceManager::GetPlayersGameData() {
    return ReadList<LPlayerData>(Constant::PK_PLAYERS_GAME_DATA);
}

namespace {
template <class E>
E ReadEnum(platform::KeyValueStore& store, std::string_view key, E fallback) {
    auto text = store.GetString(key);
    if (!text) return fallback;
    if (auto e = EnumFromName<E>(*text)) return *e;
    spdlog::warn("PreferenceManager::{} holds no member name; read as {}", key, EnumToString(fallback));
    return fallback;
}
}  // namespace

void PreferenceManager::SetGame(Game game) { Store().SetString(Constant::PK_GAME, EnumToString(game)); }
Game PreferenceManager::GetGame() { return ReadEnum(Store(), Constant::PK_GAME, Game::NONE); }
void PreferenceManager::SetPlayType(PlayType type) { Store().SetString(Constant::PK_PLAY_TYPE, EnumToString(type)); }
PlayType PreferenceManager::GetPlayType() { return ReadEnum(Store(), Constant::PK_PLAY_TYPE, PlayType::FUN); }
void PreferenceManager::SetGameType(GameType type) { Store().SetString(Constant::PK_GAME_TYPE, EnumToString(type)); }
GameType PreferenceManager::GetGameType() { return ReadEnum(Store(), Constant::PK_GAME_TYPE, GameType::NONE); }
void PreferenceManager::ResetGame() { SetGame(Game::LUDO); }
void PreferenceManager::ResetGameType() { SetGameType(GameType::NONE); }

// ---- switches ----

namespace {
void SetSwitch(platform::KeyValueStore& store, std::string_view key, EnableStatus s) {
    store.SetInt(key, EnumValue(s));
}
bool GetSwitch(platform::KeyValueStore& store, std::string_view key, int absent) {
    return store.GetInt(key, absent) == EnumValue(EnableStatus::ENABLE);
}
}  // namespace

void PreferenceManager::SetAudioStatus(EnableStatus s) { SetSwitch(Store(), Constant::PK_ENABLE_AUDIO, s); }
void PreferenceManager::SetBgMusicStatus(EnableStatus s) { SetSwitch(Store(), Constant::PK_ENABLE_BG_MUSIC, s); }
void PreferenceManager::SetVibrationStatus(EnableStatus s) { SetSwitch(Store(), Constant::PK_ENABLE_VIBRATION, s); }
void PreferenceManager::SetChatStatus(EnableStatus s) { SetSwitch(Store(), Constant::PK_ENABLE_CHAT, s); }
void PreferenceManager::SetEmojiStatus(EnableStatus s) { SetSwitch(Store(), Constant::PK_ENABLE_EMOJI, s); }
void PreferenceManager::SetDefaultSetting(EnableStatus s) { SetSwitch(Store(), Constant::PK_INIT_DEFAULT_SETTING, s); }
std::uint64_t PreferenceManager::ChangeCount() { return Instance().store_.ChangeCount(); }

bool PreferenceManager::GetAudioStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_AUDIO, 0); }
bool PreferenceManager::GetBgMusicStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_BG_MUSIC, 1); }
bool PreferenceManager::GetVibrationStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_VIBRATION, 0); }
bool PreferenceManager::GetChatStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_CHAT, 0); }
bool PreferenceManager::GetEmojiStatus() { return GetSwitch(Store(), Constant::PK_ENABLE_EMOJI, 0); }
bool PreferenceManager::GetDefaultSetting() { return GetSwitch(Store(), Constant::PK_INIT_DEFAULT_SETTING, 0); }

void PreferenceManager::InitDefaultSetting() {
    if (GetDefaultSetting()) return;
    ResetGame();
    ResetGameType();
    SetAudioStatus(EnableStatus::ENABLE);
    SetVibrationStatus(EnableStatus::ENABLE);
    SetChatStatus(EnableStatus::ENABLE);
    SetEmojiStatus(EnableStatus::ENABLE);
    // Background music is left unwritten: it reads as enabled while absent.
    SetDefaultSetting(EnableStatus::ENABLE);
}

void PreferenceManager::ResetOnSplash() {
    ResetGame();
    ResetGameType();
    SetGame(Game::NONE);
    InitDefaultSetting();
}

}  // namespace pellino::app
