/*
 * Runs the lobby screen: it shows the user's name, picture and balances, leads the buttons to
 * dialogs, hooks or server calls, and renews the server session after a loss. Open and Close are a
 * pair: Open reads the stored state, subscribes to shared events and attaches the button handlers,
 * and Close undoes the subscriptions and handlers when the node is disabled or destroyed. Server
 * answers come back through callbacks that hold a node handle, so a late one can tell that the
 * lobby is gone. The paths share userProfile, game and playType.
 */
#include "lobby/LobbyController.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/Extensions.h"
#include "app/PreferenceManager.h"
#include "app/audio/AudioManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/PictureView.h"
#include "account/login/ChangePasswordDialogController.h"
#include "account/profile/ProfileDialogController.h"
#include "engine/resources/Resources.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "lobby/GamePlayTypeDialogController.h"
#include "lobby/LobbyServices.h"
#include "lobby/push/PushNotificationService.h"
#include "lobby/setup/PlayOfflineSettingsController.h"
#include "lobby/online/OnlineGameSettingsController.h"
#include "lobby/online/PrivateGameSettingsController.h"
#include "lobby/setup/PlayVsComputerGameSettingsController.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"
#include "wallet/settings/SettingsDialogController.h"

namespace pellino::lobby {

using namespace engine;
using app::ApplicationDialogManager;
using app::ApplicationManager;
using app::Constant;
using app::Game;
using app::GameType;
using app::PlayType;
using app::PreferenceManager;
using net::ConnectionState;
using net::RpcController;
using net::ServerManager;

namespace {
constexpr const char* kLog = "LobbyController";

// The helpers here look their singleton up at the moment of use and do nothing without it, so
// callers need no checks of their own. A null result from this one is read as being offline by
// Offline().
ApplicationManager* AppManager() {
    return ApplicationManager::HasInstance() ? &ApplicationManager::Instance() : nullptr;
}
void ShowLoader(const std::string& text) {
    if (auto* d = ApplicationDialogManager::TryInstance()) d->ShowLoader(text);
}
void HideLoader() {
    if (auto* d = ApplicationDialogManager::TryInstance()) d->HideLoader();
}
void InfoAlert(const std::string& message) {
    if (auto* d = ApplicationDialogManager::TryInstance()) d->ShowInfoDialog("Alert", message, "Ok", [] {});
}
}  // namespace

LobbyController::LobbyController(std::string name) : Node(std::move(name)) {}

LobbyController::~LobbyController() {
    // A scene torn down with the program may skip OnDisable: leave the shared events anyway.
    Close();
    // A newer lobby may have taken instance_ in the meantime, so it is cleared only by its present
    // holder.
    if (instance_ == this) instance_ = nullptr;
}

std::unique_ptr<Node> LobbyController::CloneSelf() const {
    // The clone is built afresh and receives just the node state; this lobby's hooks, profile,
    // part pointers and subscriptions are not handed on.
    auto copy = std::make_unique<LobbyController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// Must run before Open, since Open, ShowGame and AttachHandlers use most of these pointers
// unchecked. ShowGame stands last for the same reason: it touches the toggle, the background and
// the group nodes bound above it.
void LobbyController::OnLayoutLoaded(const nlohmann::json&) {
    ToggleGame = &Bind<Toggle>(*this, "ToggleGame");
    BtnLudo = &Bind<Button>(*this, "BtnLudo");
    BtnSnakeAndLadders = &Bind<Button>(*this, "BtnSnakeAndLadders");
    BtnHome = &Bind<Button>(*this, "BtnHome");
    ButtonsGameType = &Bind<Node>(*this, "ButtonsGameType");
    ButtonsSubGameType = &Bind<Node>(*this, "ButtonsSubGameType");
    Background = &Bind<Image>(*this, "Background");
    Ludo = &Bind<Node>(*this, "Ludo");
    SnakesAndLadders = &Bind<Node>(*this, "SnakesAndLadders");
    GameNone = &Bind<Node>(*this, "GameNone");
    TxtCoins = &Bind<Text>(*this, "TxtCoins");
    TxtFunCoins = &Bind<Text>(*this, "TxtFunCoins");
    TxtUsername = &Bind<Text>(*this, "TxtUsername");
    ImgProfilePic = &Bind<Image>(*this, "ImgProfilePic");
    BtnProfile = &Bind<Button>(*this, "BtnProfile");
    BtnPlayOnlineGame = &Bind<Button>(*this, "BtnPlayOnlineGame");
    BtnPlayVsComputerGame = &Bind<Button>(*this, "BtnPlayVsComputerGame");
    BtnPlayPrivateGame = &Bind<Button>(*this, "BtnPlayPrivateGame");
    BtnPlayOfflineGame = &Bind<Button>(*this, "BtnPlayOfflineGame");
    BtnShare = &Bind<Button>(*this, "BtnShare");
    BtnLike = &Bind<Button>(*this, "BtnLike");
    BtnGameRule = &Bind<Button>(*this, "BtnGameRule");
    BtnSettings = &Bind<Button>(*this, "BtnSettings");
    BtnAddCoin = &Bind<Button>(*this, "BtnAddCoin");
    BtnEarnCoins = &Bind<Button>(*this, "BtnEarnCoins");
    BtnRefer = &Bind<Button>(*this, "BtnRefer");
    BtnClaimGift = &Bind<Button>(*this, "BtnClaimGift");
    BtnNotice = &Bind<Button>(*this, "BtnNotice");
    BtnWithdrawHistory = &Bind<Button>(*this, "BtnWithdrawHistory");
    BtnWithdrawAmount = &Bind<Button>(*this, "BtnWithdrawAmount");
    BtnLeaderboard = &Bind<Button>(*this, "BtnLeaderboard");
    ToggleBackgroundMusic = &Bind<Toggle>(*this, "ToggleBackgroundMusic");
    GamePlayTypeDialog = &Bind<GamePlayTypeDialogController>(*this, "GamePlayTypeDialog");
    // A new lobby shows Ludo, ready to choose the way of play.
    ShowGame(Game::LUDO);
}

// ---- lifecycle ----

void LobbyController::Start() { Open(); }

void LobbyController::OnEnable() {
    // Claimed on enabling, even before the first Open, so the lobby enabled last is the current
    // one.
    instance_ = this;
    // The first showing opens on the first frame (Start), when every part of the scene exists.
    if (Started()) Open();
}

void LobbyController::OnDisable() {
    Close();
    if (instance_ == this) instance_ = nullptr;
}

// Brings the lobby up once per showing; a second call returns at once while open_ is set. The
// order matters: stored state is read first, events are subscribed next, and only then do requests
// go to the server, so an answer delivered as an event finds its subscriber. The button handlers
// are in place before LoadPreviousGameType, which may open a set-up on top of the lobby.
void LobbyController::Open() {
    if (open_) return;
    open_ = true;
    const bool prefs = PreferenceManager::HasInstance();

    // 1. Music.
    ToggleBackgroundMusic->SetIsOnWithoutNotify(prefs && PreferenceManager::GetBgMusicStatus());
    if (auto* audio = app::AudioManager::TryInstance()) audio->PlayBgMusic();

    // 2. Push notifications.
    if (auto* push = LobbyServices::Get().Push) {
        // The service may call back after the node is destroyed. The captured handle then tests
        // false and the message is dropped, where a plain this would dangle.
        auto self = GetHandleAs<LobbyController>();
        pushListener_ = push->Subscribe(
            [self](const std::string& token) {
                if (self) self->OnTokenReceived(token);
            },
            [self](const PushMessage& message) {
                if (self) self->OnPushNotificationReceived(message);
            });
    }

    // 3. Contact record and stored profile.
    contact = prefs ? PreferenceManager::GetContactUsData() : app::ContactModel{};
    // Without a stored profile a default record is used, so the code below can read its fields
    // without asking whether a profile exists.
    userProfile = (prefs ? PreferenceManager::GetUserProfile() : std::nullopt).value_or(app::UserProfileModel{});

    // 4. An all-digit PIN must be changed before anything else (the offline guest has no PIN).
    if (userProfile.Pin && IsAllDigitPin(userProfile.Pin)) OpenChangePassword(true);

    // 5, 6.
    InitProfile();
    SubscribeEvents();

    // 7. Back online: leave offline mode and reconnect; then what the server has for this user.
    auto* appManager = AppManager();
    if (appManager && appManager->GetInternetStatus()) {
        if (appManager->IsOfflineMode()) {
            appManager->SetOfflineMode(false);
            OnReconnectUser();
        }
        // With the connection already up, nothing would announce it again, so the requests go out
        // here. Otherwise the change to Connected reaches OnStateChanged later, and
        // OnReconnectedToServer announces the user and fetches the profile.
        auto* server = ServerManager::TryInstance();
        if (server && server->GetConnectionState() == ConnectionState::Connected) {
            GetNoticeData();
            GetGiftList();
            if (IsRegisteredOnline()) RequestProfile();
        }
    }

    // 8.
    AttachHandlers();

    // 9. The rewarded video is offered on store installs only; the shop when the server says so.
    const auto& services = LobbyServices::Get();
    const std::string installer = services.InstallerName ? services.InstallerName() : std::string();
    BtnEarnCoins->SetActive(installer == LobbyServices::StoreInstaller);
    BtnAddCoin->SetActive(contact.IsAddCoinVisible);

    // 10.
    HideLoader();
    // Opens the set-up of the last game, if there is one, over the lobby; the password dialog
    // opened in step 4 may end up beneath it, which is why it is raised again below.
    LoadPreviousGameType();
    // A set-up opened for the last game must not cover the password change that is required first.
    if (auto* pin = TryBind<account::ChangePasswordDialogController>(*this, "ChangePasswordDialog");
        pin && pin->ActiveSelf() && pin->IsMandatory())
        pin->SetAsLastSibling();
}

void LobbyController::Close() {
    if (!open_) return;
    open_ = false;
    // A pushListener_ of 0 stands for no subscription, so closing after an opening without a push
    // service unsubscribes nothing.
    if (auto* push = LobbyServices::Get().Push; push && pushListener_ != 0) push->Unsubscribe(pushListener_);
    pushListener_ = 0;
    UnsubscribeEvents();
    RemoveHandlers();
}

void LobbyController::SubscribeEvents() {
    // Earlier subscriptions are dropped first, so a repeated call can't make one event arrive
    // twice. What is subscribed below leaves a closure in unsubscribe_ that holds its tokens and
    // knows which source to return them to; a new subscription needs such a closure too, or it
    // outlives the showing.
    UnsubscribeEvents();
    auto self = GetHandleAs<LobbyController>();
    if (auto* rpc = RpcController::TryInstance()) {
        auto t1 = rpc->EventWithdrawAmount.Subscribe([self](double coins) {
            if (self) self->SetUserCoins(coins);
        });
        auto t2 = rpc->EventDelegateEditProfile.Subscribe([self](const net::EditProfileResModel& data) {
            if (self) self->ProfileUpdated(data);
        });
        auto t3 = rpc->EventDelegateClaimGiftRes.Subscribe([self](const net::UserCoinBalanceResModel& data) {
            if (self) self->GiftClaimed(data);
        });
        auto t4 = rpc->EventDelegateProfilePicUpdated.Subscribe([self](const std::string& url) {
            if (self) self->ProfilePictureUpdated(url);
        });
        auto t5 = rpc->EventUserProfileUpdated.Subscribe([self] {
            if (self) self->RefreshProfile();
        });
        unsubscribe_.push_back([t1, t2, t3, t4, t5] {
            // The controller may outlive the online services at the end of a run.
            if (auto* live = RpcController::TryInstance()) {
                live->EventWithdrawAmount.Unsubscribe(t1);
                live->EventDelegateEditProfile.Unsubscribe(t2);
                live->EventDelegateClaimGiftRes.Unsubscribe(t3);
                live->EventDelegateProfilePicUpdated.Unsubscribe(t4);
                live->EventUserProfileUpdated.Unsubscribe(t5);
            }
        });
    }
    if (auto* appManager = AppManager()) {
        auto t = appManager->OnApplicationForground.Subscribe([self] {
            if (self) self->OnReconnectUser();
        });
        unsubscribe_.push_back([t] {
            if (auto* live = AppManager()) live->OnApplicationForground.Unsubscribe(t);
        });
    }
    // These two events are static members of the connection class, so unlike those above they need
    // no live instance, neither here nor when unsubscribing.
    auto ti = net::SignalRConnection::InternetStateChange.Subscribe([self](net::InternetState state) {
        if (self) self->OnInternetStateChange(state);
    });
    auto ts = net::SignalRConnection::ConnectionStateChanged.Subscribe(
        [self](net::SignalRConnection& c, ConnectionState oldState, ConnectionState newState) {
            if (self) self->OnStateChanged(c, oldState, newState);
        });
    unsubscribe_.push_back([ti, ts] {
        net::SignalRConnection::InternetStateChange.Unsubscribe(ti);
        net::SignalRConnection::ConnectionStateChanged.Unsubscribe(ts);
    });
}

void LobbyController::UnsubscribeEvents() {
    // The list is moved out before it is run, so a closure that led back here would find it empty
    // and no token would be returned twice.
    auto pending = std::move(unsubscribe_);
    unsubscribe_.clear();
    for (auto& fn : pending) fn();
}

void LobbyController::AttachHandlers() {
    // Starting from empty listener lists keeps one tap from acting twice. The listeners capture
    // this directly, unlike the server callbacks, because the controls belong to this node's own
    // tree and Close removes the listeners.
    RemoveHandlers();
    ToggleBackgroundMusic->OnValueChanged.AddListener([](bool on) {
        auto* audio = app::AudioManager::TryInstance();
        if (on) {
            // Music calls are ignored while the switch is off: store first, then play.
            PreferenceManager::SetBgMusicStatus(app::EnableStatus::ENABLE);
            if (audio) audio->PlayBgMusic();
        } else {
            // The order is the reverse of switching on: the stop has to come while the stored
            // switch still lets music calls through.
            if (audio) audio->StopBgMusic();
            PreferenceManager::SetBgMusicStatus(app::EnableStatus::DISABLE);
        }
    });
    BtnHome->OnClick.AddListener([this] { ShowHome(); });
    ToggleGame->OnValueChanged.AddListener([this](bool on) { ShowGame(on ? Game::LUDO : Game::SNAKE_AND_LADDERS); });
    BtnLudo->OnClick.AddListener([this] { ShowGame(Game::LUDO); });
    BtnSnakeAndLadders->OnClick.AddListener([this] { ShowGame(Game::SNAKE_AND_LADDERS); });
    BtnProfile->OnClick.AddListener([this] {
        if (Offline()) {
            Toast(MsgNoInternet);
            return;
        }
        // For a guest this test itself shows the question about signing in, so nothing more is
        // needed here.
        if (!IsGuestUser()) OpenProfile();
    });
    BtnPlayOnlineGame->OnClick.AddListener([this] { PlayOnline(GameType::ONLINE); });
    BtnPlayPrivateGame->OnClick.AddListener([this] { PlayOnline(GameType::PRIVATE); });
    BtnPlayVsComputerGame->OnClick.AddListener([this] { OpenVsComputer(game); });
    BtnPlayOfflineGame->OnClick.AddListener([this] { OpenOffline(game); });
    BtnShare->OnClick.AddListener([this] {
        if (Offline()) Toast(MsgNoInternet);
        else Share(true);
    });
    BtnRefer->OnClick.AddListener([this] { Share(false); });
    BtnLike->OnClick.AddListener([this] {
        if (Offline()) {
            Toast(MsgNoInternet);
            return;
        }
        const auto& open = LobbyServices::Get().OpenLink;
        // A missing service and a failed opening end in the same warning; a missing support
        // address is passed on as an empty string.
        if (!open || !open(contact.SupportContact.value_or(std::string())))
            spdlog::warn("{}::the support address could not be opened", kLog);
    });
    BtnGameRule->OnClick.AddListener([this] {
        if (Offline()) {
            Toast(MsgNoInternet);
            return;
        }
        if (hooks_.Browser) hooks_.Browser(contact.GameRuleUrl.value_or(std::string()), "Game Rules");
        else NotAvailable("The game rules page");
    });
    BtnSettings->OnClick.AddListener([this] { OpenSettings(); });
    BtnAddCoin->OnClick.AddListener([this] {
        if (hooks_.ShopDialog) hooks_.ShopDialog();
        else NotAvailable("The shop");
    });
    BtnEarnCoins->OnClick.AddListener([this] { EarnCoins(); });
    BtnClaimGift->OnClick.AddListener([this] {
        if (hooks_.GiftListDialog) hooks_.GiftListDialog();
        else NotAvailable("The gift list");
    });
    BtnNotice->OnClick.AddListener([this] {
        // Set before the request, because OnResponseNoticeData shows the message only while this
        // flag is true and clears it afterwards. A tap thus shows the notice again, while a later
        // fetch by Open with the flag cleared shows none.
        Constant::IsShowNotice = true;
        GetNoticeData();
    });
    BtnWithdrawHistory->OnClick.AddListener([this] {
        if (hooks_.WithdrawlHistoryDialog) hooks_.WithdrawlHistoryDialog();
        else NotAvailable("The withdrawal history");
    });
    BtnWithdrawAmount->OnClick.AddListener([this] { WithdrawAmount(); });
    BtnLeaderboard->OnClick.AddListener([this] {
        if (hooks_.LeaderboardDialog) hooks_.LeaderboardDialog();
        else NotAvailable("The leaderboard");
    });
}

void LobbyController::RemoveHandlers() {
    // Both lists here must match the controls used in AttachHandlers: a button added there but not
    // here would keep its old listener and act twice after reopening. The null checks allow a call
    // before the layout has bound the parts.
    for (Button* b : {BtnHome, BtnLudo, BtnSnakeAndLadders, BtnProfile, BtnPlayOnlineGame, BtnPlayPrivateGame,
                      BtnPlayVsComputerGame, BtnPlayOfflineGame, BtnShare, BtnRefer, BtnLike, BtnGameRule, BtnSettings,
                      BtnAddCoin, BtnEarnCoins, BtnClaimGift, BtnNotice, BtnWithdrawHistory, BtnWithdrawAmount,
                      BtnLeaderboard})
        if (b) b->OnClick.RemoveAllListeners();
    for (Toggle* t : {ToggleGame, ToggleBackgroundMusic})
        if (t) t->OnValueChanged.RemoveAllListeners();
}

// ---- profile ----

void LobbyController::InitProfile() {
    // Reads the stored profile again and redraws from it, so callers just report that something
    // changed. RequestProfile and GiftClaimed ignore the data they are handed and rely on the
    // store being up to date by then. Without a preference store the present userProfile is drawn
    // once more; with a store that holds no profile the name becomes empty.
    if (PreferenceManager::HasInstance())
        userProfile = PreferenceManager::GetUserProfile().value_or(app::UserProfileModel{});
    SetProfilePicture();
    SetUsername(userProfile.UName.value_or(std::string()));
    SetUserCoins(userProfile.Coins);
    SetUserFunCoins(userProfile.FunCoins);
}

void LobbyController::SetProfilePicture() {
    // While the picture is hidden, or the profile names none, no request is made and the image
    // keeps what it shows.
    if (!ImgProfilePic || !ImgProfilePic->ActiveInHierarchy()) return;
    const std::string pic = userProfile.PPic.value_or(std::string());
    if (app::Extensions::IsNullOrEmpty(pic)) return;
    ProfilePictureUpdated(app::PictureView::SourceOf(pic));
}

void LobbyController::ProfilePictureUpdated(const std::string& ProfilePicUrl) {
    auto* appManager = AppManager();
    if (!appManager || !ImgProfilePic) return;
    // The callback touches just the image, so it holds a handle to that rather than to the lobby,
    // and a picture arriving after the image is gone is dropped.
    auto pic = ImgProfilePic->GetHandleAs<Image>();
    appManager->GetImageFromURL(ProfilePicUrl, [pic](const app::PictureSource& source) {
        if (pic) app::PictureView::Show(*pic, source);
    });
}

void LobbyController::SetUsername(const std::string& name) { TxtUsername->SetText(name); }
void LobbyController::SetUserCoins(double coins) { TxtCoins->SetText(BalanceText(coins)); }
void LobbyController::SetUserFunCoins(double funCoins) { TxtFunCoins->SetText(BalanceText(funCoins)); }

void LobbyController::ProfileUpdated(const net::EditProfileResModel& data) {
    if (data.UName) SetUsername(*data.UName);
    // The fallback is the present profile, not an empty one as in InitProfile, so a store without
    // a record doesn't wipe what the lobby already knows.
    if (PreferenceManager::HasInstance()) userProfile = PreferenceManager::GetUserProfile().value_or(userProfile);
    // The picture from the event wins over the stored one, so the new picture is shown even if the
    // store still names the old.
    if (data.PPic && !data.PPic->empty()) userProfile.PPic = data.PPic;
    SetProfilePicture();
}

void LobbyController::GiftClaimed(const net::UserCoinBalanceResModel&) { InitProfile(); }

std::string LobbyController::BalanceText(double value) {
    if (!std::isfinite(value)) return "0";
    if (value == std::floor(value) && std::fabs(value) < 1e15) return fmt::format("{}", static_cast<long long>(value));
    return fmt::format("{}", value);
}

bool LobbyController::IsAllDigitPin(const app::NullableString& pin) {
    return pin.has_value() && ApplicationManager::IsAllDigits(*pin);
}

// Both a test and a prompt: for a guest it returns true and, if there is a dialog manager, asks
// whether to go to the login scene. Callers simply stop on true. Code that needs the user type
// without the question should compare userProfile.userType, as OnReconnectedToServer does.
bool LobbyController::IsGuestUser() {
    if (userProfile.userType != app::UserType::Guest) return false;
    if (auto* d = ApplicationDialogManager::TryInstance()) {
        d->ShowConfirmationDialog(
            "Alert", std::string(MsgGuest), "Yes", "No",
            [] {
                if (auto* scenes = SceneManager::TryInstance()) scenes->LoadScene(std::string(Constant::SCENE_LOGIN));
            },
            [] {});
    }
    return true;
}

// ---- game choice and play ----

void LobbyController::ShowGame(Game chosen) {
    // A value other than the two games becomes Ludo, so the panels, the toggle and the later
    // set-ups agree on one of two games. The method also moves the lobby from choosing a game to
    // choosing the way of play, which ShowHome reverses.
    game = chosen == Game::SNAKE_AND_LADDERS ? Game::SNAKE_AND_LADDERS : Game::LUDO;
    Background->SetColor(Color::White());
    GameNone->SetActive(false);
    Ludo->SetActive(game == Game::LUDO);
    SnakesAndLadders->SetActive(game == Game::SNAKE_AND_LADDERS);
    // Set silently, because a notifying change would call the ToggleGame listener, which calls
    // ShowGame again. This also brings the toggle into line when the choice came from a button or
    // from the stored game.
    ToggleGame->SetIsOnWithoutNotify(game == Game::LUDO);
    // The switch's labels: dark on the knob, light on the track.
    const Color onKnob = Color::FromHex("#5A3E00").value_or(Color::Black());
    if (auto* lbl = TryBind<Text>(*ToggleGame, "LblLudo")) lbl->SetColor(game == Game::LUDO ? onKnob : Color::White());
    if (auto* lbl = TryBind<Text>(*ToggleGame, "LblSnakes")) lbl->SetColor(game == Game::LUDO ? Color::White() : onKnob);
    ButtonsGameType->SetActive(false);
    ButtonsSubGameType->SetActive(true);
}

void LobbyController::ShowHome() {
    GameNone->SetActive(true);
    Ludo->SetActive(false);
    SnakesAndLadders->SetActive(false);
    // No game is chosen on the home view, but the member still needs a playable value, since the
    // play buttons pass it on.
    game = Game::LUDO;
    ButtonsGameType->SetActive(true);
    ButtonsSubGameType->SetActive(false);
}

void LobbyController::PlayOnline(GameType gameType) {
    // The order of the checks decides which message the user gets: no internet first, then the
    // guest question, then the device check. The first that fails ends the attempt, so just one of
    // them appears.
    if (Offline()) {
        Toast(MsgNoInternet);
        return;
    }
    if (IsGuestUser()) return;
    const auto& trusted = LobbyServices::Get().IsDeviceTrusted;
    // The device check is an optional service; without it the dialog opens as if the check had
    // passed.
    if (trusted && !trusted()) {
        Toast(MsgUntrustedDevice);
        return;
    }
    auto self = GetHandleAs<LobbyController>();
    GamePlayTypeDialog->InitDialog(gameType, game, [self](PlayType type, Game chosen, GameType kind) {
        if (self) self->OnResPlayType(type, chosen, kind);
    });
}

// Receives the choice made in the play type dialog, along with the game and type that PlayOnline
// gave it. PlayOnline passes ONLINE or PRIVATE, so another type opens nothing here.
void LobbyController::OnResPlayType(PlayType type, Game chosen, GameType gameType) {
    playType = type;
    if (gameType == GameType::PRIVATE) OpenPrivate(chosen, type);
    else if (gameType == GameType::ONLINE) OpenOnline(chosen, type);
}

// Takes the player back to the set-up of the last game. A stored COMPUTER with SNAKE_AND_LADDERS,
// for example, shows the snakes side and opens the computer set-up for it, while NONE leaves just
// the lobby with the stored game selected. Game type and game are reset at the end; the stored
// play type is not.
void LobbyController::LoadPreviousGameType() {
    GameNone->SetActive(false);
    if (!PreferenceManager::HasInstance()) return;
    const GameType gameType = PreferenceManager::GetGameType();
    const Game storedGame = PreferenceManager::GetGame();
    const PlayType storedPlayType = PreferenceManager::GetPlayType();
    ShowGame(storedGame == Game::SNAKE_AND_LADDERS ? Game::SNAKE_AND_LADDERS : Game::LUDO);
    switch (gameType) {
        case GameType::ONLINE:
        case GameType::PRIVATE:
            if (Offline()) Toast(MsgNoInternet);
            // A guest gets the question about signing in instead of the set-up. The reset below
            // still runs, so the question doesn't come back from the same stored game.
            if (!IsGuestUser()) {
                playType = storedPlayType;
                if (gameType == GameType::ONLINE) OpenOnline(game, storedPlayType);
                else OpenPrivate(game, storedPlayType);
            }
            break;
        case GameType::COMPUTER: OpenVsComputer(game); break;
        case GameType::LOCAL: OpenOffline(game); break;
        case GameType::NONE: break;
    }
    // The set-up reopens once after each game.
    PreferenceManager::ResetGameType();
    PreferenceManager::ResetGame();
}

// ---- sharing ----

std::string LobbyController::ReferralText() const {
    return ApplicationManager::ReferralText(userProfile.RefferalCode.value_or(std::string()));
}

// Shares the referral text, with the app picture if one is wanted and can be written. The file
// path is TemporaryCachePath, a slash and SharePicture; with no cache path, no writer or a failed
// write, FilePath stays empty and the text goes alone.
void LobbyController::Share(bool withPicture) {
    const auto& services = LobbyServices::Get();
    ShareRequest request{std::string(Constant::REFERRAL_SUBJECT), ReferralText(), {}};
    if (withPicture) {
        const std::string file = services.TemporaryCachePath.empty()
                                     ? std::string()
                                     : services.TemporaryCachePath + "/" + std::string(SharePicture);
        if (!file.empty() && services.WriteSpritePng && services.WriteSpritePng("app_icon", file))
            request.FilePath = file;
        else
            spdlog::warn("{}::the share picture could not be written; sharing the text alone", kLog);
    }
    // A share sheet of the platform when there is one; the desktop's clipboard otherwise.
    if (services.Share) {
        // A share service that reports failure ends in a message; the clipboard is used just when
        // no share service is set.
        if (!services.Share(request)) NotAvailable("Sharing");
    } else if (auto* appManager = AppManager()) {
        appManager->ShareText(request.Subject, request.Text);
    }
}

// ---- rewards and withdrawal ----

void LobbyController::EarnCoins() {
    // A reward takes three steps, each started by the answer to the one before: the server allows
    // it, the advert is watched, and then the reward is collected. The loader shown here must come
    // down on the paths that end before the advert, including the one where the lobby is already
    // gone.
    auto* rpc = RpcController::TryInstance();
    if (!rpc) {
        Toast(MsgNoInternet);
        return;
    }
    ShowLoader("Loading Ad");
    auto self = GetHandleAs<LobbyController>();
    rpc->ValidateRewardCollection([self](bool status, const std::string& msg) {
        if (self) self->OnResponseValidateRewardCollection(status, msg);
        else HideLoader();
    });
}

void LobbyController::OnResponseValidateRewardCollection(bool status, const std::string& msg) {
    if (!status) {
        HideLoader();
        InfoAlert(msg);
        return;
    }
    auto* appManager = AppManager();
    if (!appManager) {
        HideLoader();
        return;
    }
    auto self = GetHandleAs<LobbyController>();
    // The advert service hides the loader.
    appManager->ShowGoogleAd([self](bool seen) {
        // The advert can outlast the lobby, so a dead handle is not the end of the matter here,
        // unlike in most callbacks.
        if (self) self->OnAdSeen(seen);
        else if (seen) {
            // The lobby is gone but the reward was earned: collect it anyway.
            if (auto* rpc = RpcController::TryInstance()) rpc->CollectReward();
        }
    });
}

void LobbyController::OnAdSeen(bool status) {
    if (!status) return;
    if (auto* rpc = RpcController::TryInstance()) rpc->CollectReward();
    Toast(MsgRewardCollected);
}

void LobbyController::WithdrawAmount() {
    auto* rpc = RpcController::TryInstance();
    if (!rpc) {
        Toast(MsgNoInternet);
        return;
    }
    auto self = GetHandleAs<LobbyController>();
    // The server decides first: a refusal is shown in its own words, and on approval the amounts
    // it allows go unchanged to the withdrawal screen.
    rpc->GetWithdrawStatus([self](bool status, const std::string& msg, const std::vector<int>& amounts) {
        if (self) self->OnResGetWithdrawStatus(status, msg, amounts);
    });
}

void LobbyController::OnResGetWithdrawStatus(bool status, const std::string& msg, const std::vector<int>& WdAmtList) {
    if (!status) {
        InfoAlert(msg);
        return;
    }
    if (hooks_.WithdrawAmountDialog) hooks_.WithdrawAmountDialog(WdAmtList);
    else NotAvailable("The withdrawal screen");
}

// ---- notices ----

void LobbyController::GetNoticeData() {
    auto* rpc = RpcController::TryInstance();
    if (!rpc) return;
    auto self = GetHandleAs<LobbyController>();
    rpc->GetNoticeData({}, [self](const net::NoticeModel& data) {
        if (self) self->OnResponseNoticeData(data);
    });
}

void LobbyController::GetGiftList() {
    if (auto* rpc = RpcController::TryInstance()) rpc->GetGiftList({});
}

void LobbyController::OnResponseNoticeData(const net::NoticeModel& data) {
    // Notice and promotion are independent, so one answer can show both, one or neither. The flag
    // is cleared even when the message turns out empty, so an empty notice uses up the request as
    // well.
    if (Constant::IsShowNotice) {
        Constant::IsShowNotice = false;
        const std::string message = data.Msg.value_or(std::string());
        if (hooks_.NoticeDialog) {
            hooks_.NoticeDialog(message, "Notice");
        } else if (!app::Extensions::IsNullOrEmpty(message) && ApplicationDialogManager::TryInstance() != nullptr) {
            // Until the notice screen exists the message is still shown, in the plain message
            // dialog, but never over a required password change (the dialog layer is on top).
            auto* pin = TryBind<account::ChangePasswordDialogController>(*this, "ChangePasswordDialog");
            if (pin == nullptr || !pin->ActiveInHierarchy())
                ApplicationDialogManager::TryInstance()->ShowInfoDialog("Notice", message, "OK", {});
        }
    }
    // PromoUrl may hold no value; this test is what allows the dereference below.
    if (!app::Extensions::IsNullOrEmpty(data.PromoUrl)) {
        // Nobody asked for the promotion: without its screen it is only noted.
        if (hooks_.PromotionDialog) hooks_.PromotionDialog(*data.PromoUrl, "Promotion");
        else spdlog::info("{}::promotion waiting for its screen", kLog);
    }
}

// ---- push notifications ----

void LobbyController::OnTokenReceived(const std::string& token) {
    spdlog::info("{}::push token received", kLog);
    // Storing comes before sending, so the token is kept even when no RPC controller exists. An
    // empty token replaces the stored one but is not sent to the server.
    if (PreferenceManager::HasInstance()) PreferenceManager::SetFcmToken(token);
    if (token.empty()) return;
    if (auto* rpc = RpcController::TryInstance()) rpc->UpdateFcmToken(token);
}

void LobbyController::OnPushNotificationReceived(const PushMessage& message) {
    spdlog::info("{}::push message received: {}", kLog, message.Title);
}

// ---- connection ----

bool LobbyController::Offline() const {
    auto* appManager = AppManager();
    // Without an application manager the lobby counts as offline, so online actions are refused
    // instead of attempted. This asks about the network itself; offline mode is a separate state,
    // tested in IsRegisteredOnline.
    return !appManager || !appManager->GetInternetStatus();
}

bool LobbyController::IsRegisteredOnline() const {
    auto* appManager = AppManager();
    // Both halves are needed before asking for a profile: a guest is not registered, and a
    // registered user may still be in offline mode.
    return userProfile.userType == app::UserType::Registered && appManager && !appManager->IsOfflineMode();
}

void LobbyController::RequestProfile() {
    auto* rpc = RpcController::TryInstance();
    if (!rpc) return;
    auto self = GetHandleAs<LobbyController>();
    rpc->GetUserData(userProfile.UserId.value_or(std::string()), [self](const app::UserProfileModel&) {
        if (self) self->InitProfile();
    });
}

void LobbyController::OnInternetStateChange(net::InternetState state) {
    if (state == net::InternetState::Disconnect) {
        auto* appManager = AppManager();
        // A player already in offline mode gets neither the loader nor the message when the
        // network goes.
        if (appManager && appManager->IsOfflineMode()) return;
        ShowLoader("Connecting");
        Toast(MsgNoInternet);
    } else {
        // A short loss may not have closed the room connection: then nothing will report it back,
        // so the "Connecting" loader of the loss goes now and the profile is fetched again.
        auto* server = ServerManager::TryInstance();
        if (server && server->GetConnectionState() == ConnectionState::Connected) {
            HideLoader();
            if (IsRegisteredOnline()) RequestProfile();
            return;
        }
        OnReconnectUser();
    }
}

// Rebuilds the server session in a chain of callbacks: disconnect, connect, announce the user,
// fetch the profile. It runs when the app returns to the foreground, when the internet comes back
// and when Open leaves offline mode. With no server manager, or with the connection already up, it
// returns before the loader is shown, so calling it more often than needed does no harm.
void LobbyController::OnReconnectUser() {
    spdlog::info("{}::::OnApplicationForground", kLog);
    auto* server = ServerManager::TryInstance();
    if (!server || server->GetConnectionState() == ConnectionState::Connected) return;
    ShowLoader("");
    auto self = GetHandleAs<LobbyController>();
    server->Disconnect([self] {
        // The manager is looked up again in the callbacks, as it may be gone by the time the
        // previous step ends.
        auto* live = ServerManager::TryInstance();
        if (!live) return;
        live->Connect(
            [self] {
                // Comes before the handle test, because the loader belongs to the dialog manager
                // and would stay on screen if the lobby had gone in the meantime.
                HideLoader();
                if (!self || !self->IsRegisteredOnline()) return;
                auto* connected = ServerManager::TryInstance();
                if (!connected) return;
                connected->ConnectUser(
                    self->userProfile.UserId.value_or(std::string()),
                    [self] {
                        if (self) self->RequestProfile();
                    },
                    [] { spdlog::warn("{}::Failed to connect user!", kLog); });
            },
            [](const std::string&) {
                // The room connection keeps trying by itself; the lobby stays usable meanwhile.
                spdlog::warn("{}::Failed to connect server", kLog);
                HideLoader();
            });
    });
}

void LobbyController::OnStateChanged(net::SignalRConnection&, ConnectionState oldState, ConnectionState newState) {
    // Only the arrival in Connected calls for action; the other changes, such as those passed
    // through while reconnecting, are ignored.
    if (newState != ConnectionState::Connected) return;
    spdlog::info("{}::State Changed {} -> {}", kLog, app::EnumToString(oldState), app::EnumToString(newState));
    OnReconnectedToServer();
}

void LobbyController::OnReconnectedToServer() {
    auto* server = ServerManager::TryInstance();
    if (!server) return;
    // The offline guest has no account to announce.
    if (userProfile.userType != app::UserType::Registered) return;
    ShowLoader("");
    auto self = GetHandleAs<LobbyController>();
    server->ConnectUser(
        userProfile.UserId.value_or(std::string()),
        [self] {
            HideLoader();
            // Offline mode may have been switched on while the answer was under way, so it is
            // tested now. The check at the top looks at the user type alone, so offline mode holds
            // back the profile request but not the announcement.
            if (self && self->IsRegisteredOnline()) self->RequestProfile();
        },
        [] { spdlog::warn("{}::Failed to connect user!", kLog); });
}

// ---- screens ----

void LobbyController::Toast(std::string_view message) {
    if (auto* appManager = AppManager()) appManager->ShowToast(std::string(message), true);
}

// Completes a sentence, so the caller passes its subject with a capital: "The shop" becomes "The
// shop is not available yet."
void LobbyController::NotAvailable(std::string_view screen) {
    Toast(std::string(screen) + " is not available yet.");
}

// The methods that open a screen from here on follow one order: a hook that is set takes over
// entirely, otherwise the dialog is looked up by name in the lobby's own tree, and if that fails a
// message says so. A new screen should keep this order, so that a hook can replace a built-in
// dialog.
void LobbyController::OpenProfile() {
    if (hooks_.ProfileDialog) {
        hooks_.ProfileDialog();
        return;
    }
    if (auto* profile = TryBind<account::ProfileDialogController>(*this, "ProfileDialog")) profile->InitDialog();
    else NotAvailable("The profile");
}

// Common ending for the computer and the pass-and-play set-ups. A null screen is allowed and leads
// to the message, which is the sole use of title. The hooks are set before InitDialog, so the
// rules link already works when the screen appears.
void LobbyController::OpenDeviceSetup(DeviceGameSettingsController* screen, Game chosen, std::string_view title) {
    if (!screen) {
        NotAvailable(title);
        return;
    }
    auto self = GetHandleAs<LobbyController>();
    DeviceGameSettingsController::Hooks hooks;
    hooks.OpenBrowser = [self](const std::string& url, const std::string& pageTitle) {
        if (!self) return;
        // The Browser hook is read when the link is used, not when the screen opens, so one
        // installed in between still takes effect.
        if (self->hooks_.Browser) self->hooks_.Browser(url, pageTitle);
        else self->NotAvailable("The game rules page");
    };
    screen->SetHooks(std::move(hooks));
    screen->InitDialog(chosen);
}

void LobbyController::OpenVsComputer(Game chosen) {
    // The result of TryBind is passed on untested, because OpenDeviceSetup handles a null screen
    // itself.
    if (hooks_.PlayVsComputerGameSettings) hooks_.PlayVsComputerGameSettings(chosen);
    else OpenDeviceSetup(TryBind<PlayVsComputerGameSettingsController>(*this, "PlayVsComputerGameSettings"), chosen,
                         "The computer game set-up");
}

void LobbyController::OpenOffline(Game chosen) {
    if (hooks_.PlayOfflineSettings) hooks_.PlayOfflineSettings(chosen);
    else OpenDeviceSetup(TryBind<PlayOfflineSettingsController>(*this, "PlayOfflineSettings"), chosen,
                         "The pass-and-play set-up");
}

void LobbyController::OpenOnline(Game chosen, PlayType type) {
    if (hooks_.OnlineGameSettings) {
        hooks_.OnlineGameSettings(chosen, type);
        return;
    }
    auto* screen = TryBind<OnlineGameSettingsController>(*this, "OnlineGameSettings");
    if (!screen) {
        NotAvailable("The online table set-up");
        return;
    }
    // The wiring repeats that of OpenDeviceSetup, which can't serve here because its InitDialog
    // call has no place for the play type. A change to the browser link belongs in both.
    auto self = GetHandleAs<LobbyController>();
    OnlineGameSettingsController::Hooks hooks;
    hooks.OpenBrowser = [self](const std::string& url, const std::string& pageTitle) {
        if (!self) return;
        if (self->hooks_.Browser) self->hooks_.Browser(url, pageTitle);
        else self->NotAvailable("The game rules page");
    };
    screen->SetHooks(std::move(hooks));
    screen->InitDialog(chosen, type);
}

void LobbyController::OpenPrivate(Game chosen, PlayType type) {
    if (hooks_.PrivateGameSettings) hooks_.PrivateGameSettings(chosen, type);
    else if (auto* screen = TryBind<PrivateGameSettingsController>(*this, "PrivateGameSettings"))
        screen->InitDialog(chosen, type);
    else NotAvailable("The private table set-up");
}

// Open passes true when the stored PIN is all digits, the settings dialog passes false. The dialog
// keeps the value, and Open asks for it through IsMandatory to decide whether to bring the dialog
// to the front.
void LobbyController::OpenChangePassword(bool mandatory) {
    if (hooks_.ChangePasswordDialog) {
        hooks_.ChangePasswordDialog(mandatory);
        return;
    }
    if (auto* dialog = TryBind<account::ChangePasswordDialogController>(*this, "ChangePasswordDialog"))
        dialog->InitDialog(mandatory);
    else
        NotAvailable("The PIN change");
}

void LobbyController::OpenSettings() {
    if (hooks_.SettingsDialog) {
        hooks_.SettingsDialog();
        return;
    }
    auto* settings = TryBind<wallet::SettingsDialogController>(*this, "SettingsDialog");
    if (!settings) {
        NotAvailable("Settings");
        return;
    }
    auto self = GetHandleAs<LobbyController>();
    wallet::SettingsDialogController::Hooks hooks;
    // Captures no handle, since a link needs nothing but the shared services and opens even if the
    // lobby has gone.
    hooks.OpenLink = [](const std::string& url) {
        const auto& open = LobbyServices::Get().OpenLink;
        if (!open || !open(url)) spdlog::warn("{}::the address could not be opened", kLog);
    };
    // The number passed by the settings dialog is not used; false marks the change as the user's
    // own wish.
    hooks.ChangePassword = [self](int) {
        if (self) self->OpenChangePassword(false);
    };
    settings->SetHooks(std::move(hooks));
    settings->InitDialog();
}

}  // namespace pellino::lobby
