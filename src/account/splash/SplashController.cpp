/*
 * Decides where the application goes after its start: it asks the server about maintenance and a
 * newer version, opens the room connection, logs in with stored credentials and loads the lobby or
 * the login scene. Replies, connection events and timers can re-enter this sequence at different
 * points, so leaving_, updating_ and connecting_ tell a late one whether it still counts. Beside
 * it runs the waiting part: a failure sets failing_ and starts the timer of the offline offer, and
 * failed checks are retried at growing intervals, until StopWaiting ends both. Network callbacks
 * hold a handle and test it before use.
 */
#include "account/splash/SplashController.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

#include "account/OfflineOffer.h"
#include "account/splash/DialogAutoUpdateController.h"
#include "account/splash/SplahsDot.h"
#include "account/splash/SplashServices.h"
#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "app/dialogs/LoaderDialogController.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Text.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"

namespace pellino::account {

namespace {
constexpr const char* kLog = "SplashController";
using app::ApplicationDialogManager;
using app::PreferenceManager;

// May be null, so callers test the result before use.
ApplicationDialogManager* Dialogs() { return ApplicationDialogManager::TryInstance(); }

void Toast(const std::string& text) {
    if (app::ApplicationManager::HasInstance()) app::ApplicationManager::Instance().ShowToast(text, true);
}

// Tells only that the manager's confirmation dialog is active; offerShown_ records whether this
// class put the offer there.
bool OfferOnScreen() {
    auto* d = Dialogs();
    return d && d->ConfirmationDialog().ActiveSelf();
}
}  // namespace

// ---- versions ----

std::optional<float> SplashController::ParseVersion(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    // Takes the leading digits and at most one "." with digits after it: " 1.25.3" gives 1.25,
    // "2." gives 2, and "v1" or an empty text gives no value.
    std::size_t end = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == 0) return std::nullopt;
    // Comparing end + 1 with the size keeps the look at the character after the dot inside the
    // text.
    if (end + 1 < text.size() && text[end] == '.' && std::isdigit(static_cast<unsigned char>(text[end + 1]))) {
        ++end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    }
    float value = 0;
    // from_chars does not depend on the locale, so "." is the decimal point everywhere. A number
    // too large for a float is reported as an error and gives no value.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, value);
    if (ec != std::errc()) return std::nullopt;
    return value;
}

// An unreadable version on either side gives false, so false alone does not prove that a is newer.
// CheckForUpdate therefore also tests each version with ParseVersion.
bool SplashController::IsVersionAtMost(std::string_view a, std::string_view b) {
    auto x = ParseVersion(a), y = ParseVersion(b);
    return x && y && *x <= *y;
}

// ---- life cycle ----

void SplashController::OnLayoutLoaded(const nlohmann::json& /*props*/) {
    txtAppVersion_ = &engine::Bind<engine::Text>(*this, "TxtAppVersion");
    dialogAutoUpdate_ = &engine::Bind<DialogAutoUpdateController>(*this, "DialogAutoUpdate");
}

void SplashController::OnEnable() {
    instance_ = this;
    // The node may be enabled again after an earlier run, and a flag left set would block the new
    // sequence.
    leaving_ = updating_ = connecting_ = failing_ = false;
    retryWait_ = 0;
    if (PreferenceManager::HasInstance()) {
        PreferenceManager::ResetGame();
        PreferenceManager::ResetGameType();
        PreferenceManager::SetGame(app::Game::NONE);
        PreferenceManager::InitDefaultSetting();
    }
    // A start from here is an attempt to play online again.
    if (OnlinePlay() && app::ApplicationManager::HasInstance() && app::ApplicationManager::Instance().IsOfflineMode())
        app::ApplicationManager::Instance().SetOfflineMode(false);
    // The dialog manager's update dialog opens its address with the same link opener.
    if (auto* dialogs = Dialogs())
        dialogs->ApplicationUpdateDialog().SetOpenLink([](const std::string& url) {
            if (const auto& open = SplashServices::Current().openLink; !open || !open(url))
                spdlog::warn("{}::the address \"{}\" could not be opened", kLog, url);
        });
    auto self = GetHandleAs<SplashController>();
    internetToken_ = net::SignalRConnection::InternetStateChange.Subscribe([self](net::InternetState state) {
        if (self) self->OnInternetStateChange(state);
    });
    reconnectToken_ = net::SignalRConnection::ReconnectedToServer.Subscribe([self] {
        if (self) self->OnReconnectedToServer();
    });
}

void SplashController::OnDisable() {
    // Unsubscribing here pairs with the subscriptions in OnEnable; without it, each new enabling
    // would add another pair of listeners.
    net::SignalRConnection::InternetStateChange.Unsubscribe(internetToken_);
    net::SignalRConnection::ReconnectedToServer.Unsubscribe(reconnectToken_);
    internetToken_ = reconnectToken_ = 0;
    // Another splash may have registered itself since, and its entry must stay.
    if (instance_ == this) instance_ = nullptr;
}

void SplashController::Start() {
    txtAppVersion_->SetText("Version " + SplashServices::Current().appVersion());
    // Each dot animates once when shown; while the splash waits they are shown again one after
    // another, so the screen never looks frozen.
    for (auto* d : FindAllOfType<SplahsDot>()) d->SetActive(false);
    InvokeRepeating("SplashDots", 0.0f, kDotCycle, [this] {
        float delay = 0.0f;
        for (auto* d : FindAllOfType<SplahsDot>()) {
            // The first dot starts at once, the second after kDotStagger, the third after twice
            // that.
            Invoke("SplashDot", delay, [h = d->GetHandle()] {
                if (h) {
                    // Switching off and on makes OnEnable run again even if the dot is still
                    // active, and OnEnable is what starts its animation.
                    h->SetActive(false);
                    h->SetActive(true);
                }
            });
            delay += kDotStagger;
        }
    });
    if (onFirstFrame_) {
        // Moved out and cleared before the call, so it runs once and may set a new function
        // itself. When it is set it replaces the rest of the start: no check and no offline wait
        // begins here.
        auto fn = std::move(onFirstFrame_);
        onFirstFrame_ = nullptr;
        fn();
        return;
    }
    InitDialog();
    if (!OnlinePlay()) {
        spdlog::info("{}::online play is off; offering offline play", kLog);
        StartOfflineOfferWait();
        return;
    }
    if (NetworkUp()) CheckForMaintenanceAndUpdate();
    else StartOfflineOfferWait();  // the check waits for InternetStateChange(Connect)
}

void SplashController::InitDialog() { SetActive(true); }

void SplashController::Update(float) {
    // The room connection shows its "Connecting" loader on every attempt; the offer stays in front.
    auto* dialogs = Dialogs();
    if (!offerShown_ || !dialogs || !OfferOnScreen() || !dialogs->LoaderDialog().ActiveSelf()) return;
    auto& offer = dialogs->ConfirmationDialog();
    engine::Node* parent = offer.Parent();
    // Positions among siblings can only be compared under the same parent.
    if (!parent || parent != dialogs->LoaderDialog().Parent()) return;
    std::size_t offerAt = 0, loaderAt = 0;
    for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
        if (parent->ChildAt(i) == &offer) offerAt = i;
        if (parent->ChildAt(i) == &dialogs->LoaderDialog()) loaderAt = i;
    }
    // A later child lies in front. With the offer at 2 and the loader at 4, the offer moves to the
    // end; with the order already right nothing is touched.
    if (loaderAt > offerAt) offer.SetAsLastSibling();
}

bool SplashController::NetworkUp() const {
    // Without an application manager the network counts as up, so the check is tried and not held
    // back.
    return !app::ApplicationManager::HasInstance() || app::ApplicationManager::Instance().GetInternetStatus();
}

// Both objects are needed: the first carries the check and the login, the second opens the room
// connection.
bool SplashController::OnlinePlay() const { return net::RpcController::HasInstance() && net::ServerManager::HasInstance(); }

void SplashController::LoadScene(std::string_view scene) {
    // Set before the load, so that replies and timers arriving while the scene changes find it and
    // do nothing.
    leaving_ = true;
    StopWaiting();
    if (auto* scenes = engine::SceneManager::TryInstance()) scenes->LoadScene(std::string(scene));
}

// ---- the check ----

void SplashController::CheckForMaintenanceAndUpdate() {
    // updating_ stays set once an update has been found, so neither a reconnection nor a retry can
    // start a new check behind the update dialog.
    if (leaving_ || updating_) return;
    // This check takes the place of a waiting retry, which would otherwise ask a second time.
    CancelInvoke("RetryCheck");
    if (!OnlinePlay()) return CheckFailed("online play is off");
    // Nothing is asked while the network is down; it coming back repeats the check.
    if (!NetworkUp()) return StartOfflineOfferWait();
    ++checksStarted_;
    auto self = GetHandleAs<SplashController>();
    net::RpcController::Instance().CheckForMaintenanceAndUpdateApi(
        [self](const net::RpcResponseModel& response, const std::optional<net::MaintenanceUpdateModel>& model) {
            if (self) self->OnSuccessResponseMaintenance(response, model);
        },
        [self](const std::string& message) {
            if (self) self->OnFailureResponseMaintenance(message);
        });
}

void SplashController::OnFailureResponseMaintenance(const std::string& message) { CheckFailed(message); }

void SplashController::OnSuccessResponseMaintenance(const net::RpcResponseModel& /*response*/,
                                                    const std::optional<net::MaintenanceUpdateModel>& model) {
    if (leaving_ || updating_) return;
    if (!model) return CheckFailed("the maintenance reply has no data");
    // An earlier reply already opened the connection: this one has nothing to add.
    if (connecting_) return;
    // An answer has come, so the offer is withdrawn and the retry interval starts from the
    // beginning after a later failure.
    StopWaiting();
    // Maintenance comes before the update check; the update record goes along only for the version
    // comparison in its dialog.
    if (model->MaintenanceModel) return ShowMaintenance(*model->MaintenanceModel, model->ActiveAppVersion);
    // A missing record is replaced by a default one, so CheckForUpdate needs no separate case for
    // it.
    CheckForUpdate(model->ActiveAppVersion.value_or(net::UpdateModel{}));
}

void SplashController::ShowMaintenance(const net::MaintenanceModel& maintenance,
                                       const std::optional<net::UpdateModel>& update) {
    auto* dialogs = Dialogs();
    if (!dialogs) return;
    dialogs->HideLoader();
    const bool blocking = maintenance.IsForefull;
    const std::string current = update ? update->UpdatedAndroidAppVersion.value_or("") : std::string();
    auto self = GetHandleAs<SplashController>();
    dialogs->ShowInfoDialog(
        "Maintenance", maintenance.Msg.value_or(""), "OK",
        [self, blocking, current] {
            // The check is repeated on "OK" while the installed version is at or below the
            // server's. With 1.2 installed and 1.2 on the server, the player stays in this loop
            // for as long as the maintenance is reported.
            if (!self) return;
            // A blocking maintenance lets through only a copy newer than the server's version.
            if (blocking && IsVersionAtMost(SplashServices::Current().appVersion(), current))
                return self->CheckForMaintenanceAndUpdate();
            self->OpenRoomConnection();
        },
        "icon_warning");
}

void SplashController::CheckForUpdate(const net::UpdateModel& updateModel) {
    const auto& services = SplashServices::Current();
    const std::string installed = services.appVersion();
    const std::string latest = updateModel.UpdatedAndroidAppVersion.value_or("");
    if (!ParseVersion(latest)) {
        spdlog::warn("{}::the server's version \"{}\" cannot be read; no update is offered", kLog, latest);
        return OpenRoomConnection();
    }
    // Equal versions count as up to date: 1.3 against 1.3 connects, while a server version of 1.3
    // against an installed 1.2 goes on to the update.
    if (IsVersionAtMost(latest, installed)) return OpenRoomConnection();
    // Has to be asked separately, because the comparison above is also false when the installed
    // version cannot be read.
    if (!ParseVersion(installed)) {
        spdlog::warn("{}::the installed version \"{}\" cannot be read; no update is offered", kLog, installed);
        return OpenRoomConnection();
    }
    spdlog::info("{}::installed {} is older than {}", kLog, installed, latest);
    // From here on new checks and late replies are ignored; this class clears the flag only in
    // OnEnable.
    updating_ = true;
    StopWaiting();
    if (auto* dialogs = Dialogs()) {
        dialogs->HideConfirmationDialog();
        dialogs->HideLoader();
    }
    const auto kind = services.installKind();
    // A copy installed from a distribution package is sent to the download page and does not
    // replace itself. Without a download service the same dialog stands in for the automatic one.
    if (kind == platform::update::InstallKind::DistributionPackage || !services.download) {
        if (kind != platform::update::InstallKind::DistributionPackage)
            spdlog::warn("{}::no HTTP client for the automatic update; showing the download page", kLog);
        return ShowStoreUpdateDialog();
    }
    dialogAutoUpdate_->InitDialog(updateModel);
}

void SplashController::ShowStoreUpdateDialog() {
    auto* dialogs = Dialogs();
    if (!dialogs) return;
    auto self = GetHandleAs<SplashController>();
    dialogs->ShowInfoDialog(
        "Alert", "Please Update Your App for better experience!", "Update",
        [self] {
            if (!self) return;
            const auto& services = SplashServices::Current();
            if (services.downloadPage.empty() || !services.openLink || !services.openLink(services.downloadPage)) {
                spdlog::warn("{}::the download page \"{}\" could not be opened", kLog, services.downloadPage);
                Toast("The download page could not be opened");
            }
            // The update is mandatory: the dialog stays until the new version is started.
            self->ShowStoreUpdateDialog();
        },
        "icon_refresh");
}

// updating_ is left set, so the check does not start again and the offline offer is what remains.
void SplashController::OnUpdateAbandoned() {
    // This copy cannot play online; offline play is still open to it.
    StartOfflineOfferWait();
}

// ---- connection and login ----

void SplashController::OpenRoomConnection() {
    if (leaving_ || !OnlinePlay()) return;
    // While this is set, a further maintenance reply is dropped and cannot open a second
    // connection. A failed connection, a reconnection or an unanswered login clears it.
    connecting_ = true;
    auto self = GetHandleAs<SplashController>();
    net::ServerManager::Instance().Connect(
        [self] {
            if (self) self->ValidateLogin();
        },
        [self](const std::string& error) {
            if (!self) return;
            spdlog::warn("{}::room connection failed: {}", kLog, error);
            // Cleared so that the reply to the next check is acted on again.
            self->connecting_ = false;
            if (auto* dialogs = Dialogs()) dialogs->HideLoader();
            Toast("Failed to Connect to server");
            // The connection's own reconnection repeats the check; until then offline play is offered.
            self->StartOfflineOfferWait();
        });
}

void SplashController::ValidateLogin() {
    if (leaving_) return;
    // The room connection is open, so an offer or retry begun during the connection attempt is
    // stopped.
    StopWaiting();
    if (auto* dialogs = Dialogs()) dialogs->ShowLoader("Loading");
    auto& rpc = net::RpcController::Instance();
    rpc.GetContactUsData();
    auto credentials = PreferenceManager::HasInstance() ? PreferenceManager::GetLoginCred() : std::nullopt;
    // Without stored credentials there is nothing to send, so the user goes straight to the login
    // scene. A refused login ends in the same place.
    if (!credentials) {
        if (auto* dialogs = Dialogs()) dialogs->HideLoader();
        return LoadScene(app::Constant::SCENE_LOGIN);
    }
    auto self = GetHandleAs<SplashController>();
    // A login that is never answered (a lost reply, a refused announcement) must not leave the
    // splash waiting for ever: after a while the sequence starts over.
    CancelInvoke("LoginWait");
    Invoke("LoginWait", SplashServices::Current().loginWait, [self] {
        if (!self || self->leaving_) return;
        // Without this the reply to the repeated check would be dropped as already connecting, and
        // the sequence would stop there.
        self->connecting_ = false;
        if (auto* dialogs = Dialogs()) dialogs->HideLoader();
        self->CheckFailed("the login was not answered");
    });
    rpc.LoginUser(
        *credentials,
        [self](const app::UserProfileModel& profile) {
            if (self) self->OnResponseLoginUser(profile);
        },
        [self] {
            if (self) self->LoadScene(app::Constant::SCENE_LOGIN);
        });
}

void SplashController::OnResponseLoginUser(const app::UserProfileModel& /*profile*/) {
    LoadScene(app::Constant::SCENE_LOBBY);
}

// ---- triggers ----

void SplashController::OnInternetStateChange(net::InternetState state) {
    if (leaving_) return;
    if (state == net::InternetState::Disconnect) {
        // The offer stays in front of the loader while it is on screen.
        if (!OfferOnScreen())
            if (auto* dialogs = Dialogs()) dialogs->ShowLoader("Connecting");
        // Started even with the offer on screen; a timer already waiting is kept.
        StartOfflineOfferWait();
        return;
    }
    // Reached for each state other than Disconnect.
    CheckForMaintenanceAndUpdate();
}

void SplashController::OnReconnectedToServer() {
    if (leaving_) return;
    // A login sent on the lost connection may never be answered: the sequence starts over.
    connecting_ = false;
    CheckForMaintenanceAndUpdate();
}

// ---- waiting ----

void SplashController::CheckFailed(const std::string& why) {
    spdlog::info("{}::start-up check failed: {}", kLog, why);
    // The offer is prepared in any case, while ScheduleRetry does nothing when online play is off.
    StartOfflineOfferWait();
    ScheduleRetry();
}

void SplashController::ScheduleRetry() {
    if (!OnlinePlay()) return;
    const auto& s = SplashServices::Current();
    // Doubles the wait up to a limit. With a first wait of 2 and a longest of 10, the retries come
    // after 2, 4, 8, 10 and 10 seconds. Zero marks a fresh series.
    retryWait_ = retryWait_ <= 0 ? s.retryFirst : std::min(retryWait_ * 2, s.retryLongest);
    CancelInvoke("RetryCheck");  // one retry waits at a time, however many failures led here
    Invoke("RetryCheck", retryWait_, [this] { CheckForMaintenanceAndUpdate(); });
}

void SplashController::StartOfflineOfferWait() {
    failing_ = true;
    // A running timer is kept, so repeated failures do not keep pushing the offer further away.
    if (IsInvoking("OfflineOffer")) return;
    Invoke("OfflineOffer", SplashServices::Current().offlineOfferDelay, [this] { ShowOfflineOffer(); });
}

void SplashController::ShowOfflineOffer() {
    // The way may have opened, or the scene may be changing, since the timer was set.
    if (leaving_ || !failing_) return;
    const float again = SplashServices::Current().offlineOfferAgain;
    if (!OfferOnScreen()) {
        // Declining keeps the "Connecting" loader behind the offer and the retries.
        if (OnlinePlay())
            if (auto* dialogs = Dialogs()) dialogs->ShowLoader("Connecting");
        // The namespace is needed: the plain name would find this member function, which would
        // then call itself without end.
        account::ShowOfflineOffer();
        offerShown_ = true;
    }
    // Set again even when the offer is already showing, so a declined offer returns after this
    // interval for as long as failing_ holds.
    Invoke("OfflineOffer", again, [this] { ShowOfflineOffer(); });
}

void SplashController::StopWaiting() {
    // The way is open again: an offer still on screen has nothing left to offer.
    if (offerShown_ && OfferOnScreen())
        if (auto* dialogs = Dialogs()) dialogs->HideConfirmationDialog();
    // Cleared only after the test above, which uses it to leave alone a confirmation dialog that
    // this class did not open.
    offerShown_ = false;
    failing_ = false;
    retryWait_ = 0;
    CancelInvoke("OfflineOffer");
    CancelInvoke("RetryCheck");
}

}  // namespace pellino::account
