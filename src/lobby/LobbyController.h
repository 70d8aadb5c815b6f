#pragma once
// LobbyController: the lobby scene, the hub between login and play.
//
// It shows the user's name, picture and both balances (Coins, FunCoins), lets the user
// pick the game (Ludo or Snakes and Ladders, with its artwork) and the way of play, and
// opens every other screen. Opening, in order: the music switch and the music; the push
// listeners; the contact record and the stored profile; the mandatory password change for
// an all-digit PIN; the profile on screen; the server events; with the network up, offline
// mode off again, then the notice, the gift catalogue and a fresh profile; the button
// handlers; the store-only and configuration-only buttons; and last the set-up screen of
// the game the user came back from (once: the stored game type is reset after it).
//
// Online and private play pass three checks in order: the network, the guest gate (the
// offline guest profile is sent to the login), and the device's integrity. A lost network
// shows the "Connecting" loader; when the connection is back the user is announced again and
// the profile fetched, and when the network returns before the connection noticed the loss,
// the loader goes and the profile is fetched at once (nothing else would take it away).
// Every listener and handler is removed when the lobby is hidden.
//
// Screens that other parts of the program provide are found in the scene by name; a screen
// that this program does not have yet answers with a toast saying so (Hooks replace any of
// them).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "app/models/ContactModel.h"
#include "app/models/UserProfileModel.h"
#include "engine/Node.h"
#include "net/HubClient.h"
#include "net/wire/NetEnums.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class Image;
class Text;
class Toggle;
}  // namespace pellino::engine
namespace pellino::net {
class SignalRConnection;
}  // namespace pellino::net

namespace pellino::lobby {

class DeviceGameSettingsController;
class GamePlayTypeDialogController;
struct PushMessage;

class LobbyController : public engine::Node {
public:
    // The screens the lobby opens. Empty members use the screen of that name in the scene,
    // or say with a toast that the screen is not available yet.
    struct Hooks {
        std::function<void()> ProfileDialog;
        std::function<void(app::Game)> PlayVsComputerGameSettings;
        std::function<void(app::Game)> PlayOfflineSettings;
        std::function<void(app::Game, app::PlayType)> OnlineGameSettings;
        std::function<void(app::Game, app::PlayType)> PrivateGameSettings;
        std::function<void(bool mandatory)> ChangePasswordDialog;
        std::function<void()> SettingsDialog;
        std::function<void()> ShopDialog;
        std::function<void()> GiftListDialog;
        std::function<void()> WithdrawlHistoryDialog;
        std::function<void()> LeaderboardDialog;
        std::function<void(const std::vector<int>& amounts)> WithdrawAmountDialog;
        std::function<void(const std::string& message, const std::string& title)> NoticeDialog;
        std::function<void(const std::string& pictureUrl, const std::string& title)> PromotionDialog;
        std::function<void(const std::string& url, const std::string& title)> Browser;
    };

    static constexpr std::string_view MsgNoInternet = "Please check internet connection!";
    static constexpr std::string_view MsgGuest = "You are a Guest User, If you want to Play Online please login!";
    static constexpr std::string_view MsgUntrustedDevice = "Online play is not available on this device.";
    static constexpr std::string_view MsgRewardCollected = "Reward Collected!";
    static constexpr std::string_view SharePicture = "capture.png";

    explicit LobbyController(std::string name = "_Lobby");
    ~LobbyController() override;
    std::string_view TypeName() const override { return "LobbyController"; }
    static LobbyController* Instance() { return instance_; }

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    Hooks& GetHooks() { return hooks_; }

    // ---- profile ----
    void InitProfile();
    void RefreshProfile() { InitProfile(); }
    void SetProfilePicture();
    void SetUsername(const std::string& name);
    void SetUserCoins(double coins);
    void SetUserFunCoins(double funCoins);
    void ProfilePictureUpdated(const std::string& ProfilePicUrl);
    void ProfileUpdated(const net::EditProfileResModel& data);
    void GiftClaimed(const net::UserCoinBalanceResModel& data);
    // The guest gate: true (and the login offer on screen) for the offline guest profile.
    bool IsGuestUser();

    // ---- play ----
    void OnResPlayType(app::PlayType playType, app::Game game, app::GameType gameType);
    void LoadPreviousGameType();
    app::Game CurrentGame() const { return game; }

    // ---- connection ----
    void OnReconnectUser();
    void OnReconnectedToServer();
    void OnInternetStateChange(net::InternetState state);
    void OnStateChanged(net::SignalRConnection& connection, net::ConnectionState oldState,
                        net::ConnectionState newState);

    // ---- push notifications, notices, rewards, withdrawal ----
    void OnTokenReceived(const std::string& token);
    void OnPushNotificationReceived(const PushMessage& message);
    void GetNoticeData();
    void GetGiftList();
    void OnResponseNoticeData(const net::NoticeModel& data);
    void OnResponseValidateRewardCollection(bool status, const std::string& msg);
    void OnAdSeen(bool status);
    void OnResGetWithdrawStatus(bool status, const std::string& msg, const std::vector<int>& WdAmtList);

    // The referral text of a share, with the user's own code.
    std::string ReferralText() const;
    // A balance in the number's default text form (whole numbers without decimals).
    static std::string BalanceText(double value);
    // True when every character is a decimal digit (an empty PIN counts as all digits).
    static bool IsAllDigitPin(const app::NullableString& pin);

    const app::UserProfileModel& UserProfile() const { return userProfile; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Open();
    void Close();
    void AttachHandlers();
    void RemoveHandlers();
    void SubscribeEvents();
    void UnsubscribeEvents();
    void RequestProfile();
    void ShowGame(app::Game chosen);
    void ShowHome();
    void PlayOnline(app::GameType gameType);
    void Share(bool withPicture);
    void EarnCoins();
    void WithdrawAmount();
    void NotAvailable(std::string_view screen);
    bool Offline() const;
    bool IsRegisteredOnline() const;
    void Toast(std::string_view message);
    // The screens, through the hooks or the scene.
    void OpenProfile();
    void OpenDeviceSetup(DeviceGameSettingsController* screen, app::Game chosen, std::string_view title);
    void OpenVsComputer(app::Game chosen);
    void OpenOffline(app::Game chosen);
    void OpenOnline(app::Game chosen, app::PlayType playType);
    void OpenPrivate(app::Game chosen, app::PlayType playType);
    void OpenChangePassword(bool mandatory);
    void OpenSettings();

    // Game choice.
    engine::Toggle* ToggleGame = nullptr;
    engine::Button* BtnLudo = nullptr;
    engine::Button* BtnSnakeAndLadders = nullptr;
    engine::Button* BtnHome = nullptr;
    engine::Node* ButtonsGameType = nullptr;
    engine::Node* ButtonsSubGameType = nullptr;
    engine::Image* Background = nullptr;
    engine::Node* Ludo = nullptr;
    engine::Node* SnakesAndLadders = nullptr;
    engine::Node* GameNone = nullptr;
    // Profile.
    engine::Text* TxtCoins = nullptr;
    engine::Text* TxtFunCoins = nullptr;
    engine::Text* TxtUsername = nullptr;
    engine::Image* ImgProfilePic = nullptr;
    engine::Button* BtnProfile = nullptr;
    // Play.
    engine::Button* BtnPlayOnlineGame = nullptr;
    engine::Button* BtnPlayVsComputerGame = nullptr;
    engine::Button* BtnPlayPrivateGame = nullptr;
    engine::Button* BtnPlayOfflineGame = nullptr;
    // Other buttons.
    engine::Button* BtnShare = nullptr;
    engine::Button* BtnLike = nullptr;
    engine::Button* BtnGameRule = nullptr;
    engine::Button* BtnSettings = nullptr;
    engine::Button* BtnAddCoin = nullptr;
    engine::Button* BtnEarnCoins = nullptr;
    engine::Button* BtnRefer = nullptr;
    engine::Button* BtnClaimGift = nullptr;
    engine::Button* BtnNotice = nullptr;
    engine::Button* BtnWithdrawHistory = nullptr;
    engine::Button* BtnWithdrawAmount = nullptr;
    engine::Button* BtnLeaderboard = nullptr;
    engine::Toggle* ToggleBackgroundMusic = nullptr;
    // Screens of this folder.
    GamePlayTypeDialogController* GamePlayTypeDialog = nullptr;

    app::Game game = app::Game::LUDO;
    app::PlayType playType = app::PlayType::FUN;
    app::UserProfileModel userProfile;
    app::ContactModel contact;
    Hooks hooks_;
    bool open_ = false;
    std::uint64_t pushListener_ = 0;
    std::vector<std::function<void()>> unsubscribe_;

    static inline LobbyController* instance_ = nullptr;
};

}  // namespace pellino::lobby
