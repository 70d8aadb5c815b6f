/*
 * Sends the client's named server calls over the room connection and routes the replies. An
 * operation stores its callback in a member; Send shows the loader, logs a scrubbed body and
 * passes the request to WebRPC, which queues it until the connection is alive. RpcResponse matches
 * a reply by method name alone, so a callback member serves one call at a time and a newer request
 * replaces it. Handlers update the stored profile and then run callbacks or raise events. The web
 * calls at the end skip the queue and go through Post.
 */
#include "net/RpcController.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "net/wire/RpcNames.h"

namespace pellino::net {

namespace {
constexpr const char* kLog = "RpcController";
using app::PreferenceManager;

// A missing string, an empty one and one of white space alone all count as blank. The unsigned
// char parameter matters: isspace is undefined for negative values, which a plain char can hold.
bool IsBlank(const NullableString& s) {
    return !s || std::all_of(s->begin(), s->end(), [](unsigned char c) { return std::isspace(c); });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The constant names of the calls, as the debug log writes them.
std::string_view ConstantName(std::string_view rpc) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {RPC::PIN_CHANGE, "PIN_CHANGE"},
        {RPC::GET_CONTACT_US_DATA, "GET_CONTACT_US_DATA"},
        {RPC::GET_SHOP_PLAN, "GET_SHOP_PLAN"},
        {RPC::GET_OTP, "GET_OTP"},
        {RPC::REGISTER_USER, "REGISTER_USER"},
        {RPC::LOGIN_USER, "LOGIN_USER"},
        {RPC::RETRIEVE_PIN, "RETRIEVE_PIN"},
        {RPC::EDIT_PROFILE, "EDIT_PROFILE"},
        {RPC::GET_USER_COIN_BALANCE, "GET_USER_COIN_BALANCE"},
        {RPC::GET_ONLINE_GAME_BETLIST, "GET_ONLINE_BETLIST"},
        {RPC::GET_ONLINE_PLAYERS, "GET_ONLINE_PLAYERS"},
        {RPC::LEADER_BOARD_RULES, "LEADER_BOARD_RULES"},
        {RPC::GET_LEADERBOARD_LIST, "GET_LEADERBOARD_LIST"},
        {RPC::LEADER_BOARD_PREVIOUS, "LEADER_BOARD_PREVIOUS"},
        {RPC::CREATE_PVT_TABLE, "CREATE_PVT_TABLE"},
        {RPC::JOIN_PVT_TABLE, "JOIN_PVT_TABLE"},
        {RPC::GET_GAME_INFO, "GET_GAME_INFO"},
        {RPC::UPDATE_USER_PEER, "UPDATE_USER_PEER"},
        {RPC::GET_PROFILE, "GET_PROFILE"},
        {RPC::GIFT_LIST, "GIFT_LIST"},
        {RPC::WITHDRAWAL_REQUEST, "WITHDRAWAL_REQUEST"},
        {RPC::WITHDRAWAL_LIST, "WITHDRAWAL_LIST"},
        {RPC::GET_KYC_DATA, "GET_KYC_DATA"},
        {RPC::CURRENT_GAME, "CURRENT_GAME"},
        {RPC::GET_GAME_WIN_DETAILS, "GET_GAME_WIN_DETAILS"},
        {RPC::GET_NOTICE, "GET_NOTICE"},
        {RPC::UPDATE_FCM_TOKEN, "UPDATE_FCM_TOKEN"},
        {RPC::COLLECT_REWARD, "COLLECT_REWARD"},
        {RPC::VALIDATE_REWARD_COLLECTION, "VALIDATE_REWARD_COLLECTION"},
        {RPC::GET_WITHDRAW_OTP, "GET_WITHDRAW_OTP"},
        {RPC::GET_WITHDRAW_STATUS, "GET_WITHDRAW_STATUS"},
        {RPC::WITHDRAW_AMOUNT, "WITHDRAW_AMOUNT"},
        {RPC::N_LOGOUT, "N_LOGOUT"},
    };
    for (const auto& [name, constant] : kNames)
        if (name == rpc) return constant;
    // A name outside the table is returned as it came. That result is a view into the argument, so
    // it must not outlive the caller's string.
    return rpc;
}

// Removes the secret fields at any depth, through objects and arrays. Keys are matched by exact
// spelling, so a new secret field has to be added to the list in each spelling the messages use.
void Scrub(app::Json& j) {
    static constexpr std::string_view kSecret[] = {"Pin", "PIN", "CurrentPin", "NewPin", "AccessToken"};
    if (j.is_object()) {
        for (auto key : kSecret) j.erase(std::string(key));
        for (auto& [k, v] : j.items()) Scrub(v);
    } else if (j.is_array()) {
        for (auto& v : j) Scrub(v);
    }
}

// A base address and an endpoint path with exactly one slash between them.
std::string JoinUrl(std::string base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The path must bring its own leading slash: "base//" and "/api/Kyc" give "base/api/Kyc". An
    // empty base leaves the path alone, which Post recognises and turns away.
    return base + std::string(path);
}

// A null body gives a default record, so a successful reply without data still reaches its
// callback. An empty optional means that a body was there but could not be read.
template <class R>
std::optional<R> ReadBody(const RawJson& data) {
    if (data.IsNull()) return R{};
    return app::ParseRecord<R>(data);
}
// The list form of the same rule: null gives an empty list, and an empty optional means
// unreadable.
template <class R>
std::optional<std::vector<R>> ReadList(const RawJson& data) {
    if (data.IsNull()) return std::vector<R>{};
    return app::ParseRecordList<R>(data.Text);
}
}  // namespace

// Fills in the services that were not given, then registers for replies and connection changes.
// Both registrations capture this object, so the destructor has to undo both.
RpcController::RpcController(ServerManager& server, Services services)
    : server_(server), services_(std::move(services)) {
    // The application manager is looked up when an id is needed, not now, so it may be created
    // after the controller. Until then the id is empty.
    if (!services_.deviceId)
        services_.deviceId = [] {
            return app::ApplicationManager::HasInstance() ? app::ApplicationManager::Instance().GetDeviceId()
                                                          : std::string();
        };
    if (!services_.isAllowedAddress)
        services_.isAllowedAddress = [](const std::string& url) { return url.rfind("https://", 0) == 0; };
    server_.AttachRpc([this](const BaseDataModel& reply) { RpcResponse(reply); });
    // The room layer drops a waiting continuation when it re-opens a closed connection; the
    // queue goes out as soon as the connection is up again instead of waiting for the next call.
    stateToken_ = SignalRConnection::ConnectionStateChanged.Subscribe(
        [this](SignalRConnection& c, ConnectionState, ConnectionState now) {
            // The event is shared by the connections, so the sender is compared with this
            // controller's own server before the queue is sent.
            if (&c == &server_ && now == ConnectionState::Connected && !queue_.empty()) SendQueued();
        });
}

// Prints the likely cause first, then still makes the lookup, so callers that can run without
// online play must test HasInstance beforehand.
RpcController& RpcController::Instance() {
    if (!HasInstance())
        std::fputs("pellino: the server calls were used while online play is off "
                   "(no payload key or room server configured); check RpcController::HasInstance() first\n",
                   stderr);
    return app::SingleInstance<RpcController>::Instance();
}

// After this neither the event nor the server can call into a destroyed controller.
RpcController::~RpcController() {
    SignalRConnection::ConnectionStateChanged.Unsubscribe(stateToken_);
    server_.DetachRpc();
}

void RpcController::SendQueued() {
    // The queue is emptied before anything is raised, so a request made during the loop joins a
    // fresh queue instead of changing the vector being walked. Requests leave in the order in
    // which they were queued.
    auto batch = std::move(queue_);
    queue_.clear();
    for (const auto& r : batch) server_.RaiseEvent(r.Method.value_or(""), r.Data, r.ActionCode, RequestType::RPC);
}

std::string RpcController::LoggableJson(std::string_view json) {
    auto j = app::ParseJson(json);
    // Text that does not parse cannot be scrubbed, so the log gets an empty string in its place;
    // only the bare word null is kept.
    if (!j) return std::string(json == "null" ? "null" : "");
    Scrub(*j);
    return app::DumpJson(*j);
}

// Gives an empty string when there are no preferences, no profile or no id, so request bodies
// carry an empty UserId rather than failing.
std::string RpcController::StoredUserId() const {
    if (PreferenceManager::HasInstance())
        if (auto p = PreferenceManager::GetUserProfile(); p && p->UserId) return *p->UserId;
    return {};
}

StringMap RpcController::UserIdBody() const {
    return StringMap{{"UserId", StoredUserId()}};
}

// ---- sending ----

void RpcController::Send(std::string_view rpc, const RawJson& body, Shown shown, const char* loaderText) {
    // What is opened here has to be hidden by the branch for the same method in RpcResponse. When
    // changing the Shown value of an operation, change the reply side with it, or the loader stays
    // on screen.
    if (auto* ui = services_.ui) {
        if ((shown == Shown::Loader || shown == Shown::Both) && loaderText) ui->ShowLoader(loaderText);
        if (shown == Shown::DataLoader) ui->ShowDataLoader();
    }
    spdlog::debug("{}:::LudoRpc.{}:::[{}]::::Data:::\n{}", kLog, ConstantName(rpc), rpc, LoggableJson(body.Text));
    WebRPC(std::string(rpc), body);
}

void RpcController::WebRPC(const std::string& rpcName, const RawJson& data, int actionCode) {
    // At most one request per method name waits in the queue, and a repeat leaves the body queued
    // first in place. The test sees unsent requests only: once SendQueued has emptied the queue,
    // the same call can be queued again.
    const bool waiting =
        std::any_of(queue_.begin(), queue_.end(), [&](const RpcRequestModel& r) { return r.Method == rpcName; });
    if (waiting) {
        spdlog::debug("ManageRPCRequest :::::Request already exists...{}", rpcName);
    } else {
        queue_.push_back(RpcRequestModel{rpcName, actionCode, data});
    }
    // The flag lets this call's continuation act once, however often it is run. It is shared
    // because a std::function may be copied, and all copies must see the same flag.
    auto sent = std::make_shared<bool>(false);
    // The failure handler does nothing on purpose of the queue: the request stays in it and goes
    // out with the next call that finds the connection alive, or when the state changes to
    // Connected.
    server_.IsAlive(
        [this, sent] {
            if (*sent) return;
            *sent = true;
            // Sends everything that waits, not just this call's request. With several calls
            // waiting, the first continuation sends them all and the others find the queue empty.
            SendQueued();
        },
        [](const std::string&) {});
}

// ---- operations ----

void RpcController::LoginUser(app::LoginReqModel request, std::function<void(const app::UserProfileModel&)> ok,
                              std::function<void()> failed) {
    onLoginUser_ = std::move(ok);
    onLoginFailed_ = std::move(failed);
    // The request is taken by value so that the id can be set in it; a DeviceId filled in by the
    // caller is replaced.
    request.DeviceId = services_.deviceId();
    Send(RPC::LOGIN_USER, app::ToRawJson(request), Shown::None);
}

// The callback runs after the server accepts the registration and the room connection has taken
// the new user. A refusal shows a toast and does not run it.
void RpcController::RegisterUser(const RegisterReqModel& request,
                                 std::function<void(const app::UserProfileModel&)> cb) {
    onRegisterUser_ = std::move(cb);
    Send(RPC::REGISTER_USER, app::ToRawJson(request), Shown::Loader, "Registering User");
}

void RpcController::GetOtp(const OtpReqModel& request, std::function<void(const OtpResModel&)> cb) {
    onGetOtp_ = std::move(cb);
    Send(RPC::GET_OTP, app::ToRawJson(request), Shown::Loader, "Requesting OTP");
}

void RpcController::RetrievePin(const RetrievePinReqModel& request,
                                std::function<void(const RetrievePinResModel&)> cb) {
    onRetrievePin_ = std::move(cb);
    Send(RPC::RETRIEVE_PIN, app::ToRawJson(request), Shown::DataLoader);
}

void RpcController::ChangePassword(const ChangePinReqModel& request, std::function<void(const ChangePinResModel&)> cb) {
    onChangePin_ = std::move(cb);
    Send(RPC::PIN_CHANGE, app::ToRawJson(request), Shown::Loader, "Requesting OTP");
}

// The callback runs for an active account only; for an inactive one OnGetProfile clears the stored
// profile and goes to the login scene.
void RpcController::GetUserData(const std::string& userId, std::function<void(const app::UserProfileModel&)> cb) {
    onGetUserData_ = std::move(cb);
    Send(RPC::GET_PROFILE, app::ToRawJson(StringMap{{"UserId", userId}}), Shown::None);
}

// Takes no callback: the result goes into the stored profile and out through
// EventDelegateEditProfile.
void RpcController::EditProfile(const EditProfileReqModel& request) {
    Send(RPC::EDIT_PROFILE, app::ToRawJson(request), Shown::DataLoader);
}

// The reply is kept in the preferences. KycApi and UploadMediaApi take their base address from
// there, so this call has to be answered before either can reach the server.
void RpcController::GetContactUsData() {
    Send(RPC::GET_CONTACT_US_DATA, RawJson{}, Shown::None);
}

// The reply can change the scene: OnCurrentGame loads the game scene when the user has a game to
// return to.
void RpcController::GetCurrentGame(const std::string& userId) {
    Send(RPC::CURRENT_GAME, app::ToRawJson(StringMap{{"UserId", userId}}), Shown::None);
}

void RpcController::UpdateFcmToken(const std::string& token) {
    Send(RPC::UPDATE_FCM_TOKEN,
         app::ToRawJson(
             StringMap{{"UserId", StoredUserId()}, {"DeviceId", services_.deviceId()}, {"DeviceToken", token}}),
         Shown::None);
}

void RpcController::GetOnlineGameBetlist(const OnlineGameBetReqModel& request,
                                         std::function<void(const std::vector<OnlineGameBetResModel>&)> cb) {
    onBetList_ = std::move(cb);
    Send(RPC::GET_ONLINE_GAME_BETLIST, app::ToRawJson(request), Shown::DataLoader);
}

// Takes no callback; the answer is published through EventOnlinePlayers.
void RpcController::GetOnlinePlayers() {
    Send(RPC::GET_ONLINE_PLAYERS, app::ToRawJson(UserIdBody()), Shown::DataLoader);
}

void RpcController::CreatePvtTable(const CreatePvtTblReqModel& request,
                                   std::function<void(const CreatePvtTblResModel&)> cb) {
    onCreatePvtTable_ = std::move(cb);
    Send(RPC::CREATE_PVT_TABLE, app::ToRawJson(request), Shown::DataLoader);
}

void RpcController::JoinPvtTable(const JoinPvtTblReqModel& request, std::function<void(const JoinPvtTblResModel&)> cb) {
    onJoinPvtTable_ = std::move(cb);
    Send(RPC::JOIN_PVT_TABLE, app::ToRawJson(request), Shown::DataLoader);
}

// The list is not handed back but stored in the preferences as raw JSON text.
void RpcController::GetGiftList(const StringMap& body) {
    Send(RPC::GIFT_LIST, app::ToRawJson(body), Shown::DataLoader);
}

void RpcController::WithdrawGift(const StringMap& body) {
    Send(RPC::WITHDRAWAL_REQUEST, app::ToRawJson(body), Shown::DataLoader);
}

void RpcController::GetShopPlan(const StringMap& body, std::function<void(const std::vector<PlanModel>&)> cb) {
    onShopPlan_ = std::move(cb);
    Send(RPC::GET_SHOP_PLAN, app::ToRawJson(body), Shown::None);
}

void RpcController::GetNoticeData(const StringMap& body, std::function<void(const NoticeModel&)> cb) {
    onNotice_ = std::move(cb);
    Send(RPC::GET_NOTICE, app::ToRawJson(body), Shown::None);
}

void RpcController::GetLeaderboardRules(std::function<void(const NoticeModel&)> cb) {
    onLeaderboardRules_ = std::move(cb);
    Send(RPC::LEADER_BOARD_RULES, RawJson{}, Shown::None);
}

// The two callbacks belong to two different reply methods: current to GET_LEADERBOARD_LIST and
// previous to LEADER_BOARD_PREVIOUS. No operation here sends the second, so that reply comes when
// the server chooses to send it.
void RpcController::GetLeaderboardList(const StringMap& body, std::function<void(const LeaderboardDataModel&)> current,
                                       std::function<void(const std::vector<LeaderBoardPrevious>&)> previous) {
    onLeaderboard_ = std::move(current);
    onLeaderboardPrevious_ = std::move(previous);
    Send(RPC::GET_LEADERBOARD_LIST, app::ToRawJson(body), Shown::DataLoader);
}

void RpcController::GetGameWinDetails(app::GameWinType winType,
                                      std::function<void(const std::vector<GameDetails>&)> cb) {
    onGameWinDetails_ = std::move(cb);
    Send(RPC::GET_GAME_WIN_DETAILS,
         app::ToRawJson(StringMap{{"UserId", StoredUserId()}, {"WinType", app::EnumToString(winType)}}),
         Shown::DataLoader);
}

void RpcController::GetKycData(std::function<void(const KycModel&)> cb) {
    onKycData_ = std::move(cb);
    Send(RPC::GET_KYC_DATA, app::ToRawJson(UserIdBody()), Shown::DataLoader);
}

void RpcController::GetWithdrawHistory(std::function<void(const std::vector<WithdrawHistoryModel>&)> cb) {
    onWithdrawHistory_ = std::move(cb);
    Send(RPC::WITHDRAWAL_LIST, app::ToRawJson(UserIdBody()), Shown::DataLoader);
}

// The user id comes from the stored profile; only the amount and the type are taken from the
// request.
void RpcController::GetWithdrawOtp(const WithdrawAmountReqModel& request, std::function<void(const OtpResModel&)> cb) {
    onWithdrawOtp_ = std::move(cb);
    Send(RPC::GET_WITHDRAW_OTP,
         app::ToRawJson(
             StringMap{{"UserId", StoredUserId()}, {"Amount", request.Amount}, {"WithdrawType", request.Type}}),
         Shown::Loader, "Requesting OTP");
}

// The callback also runs for a refusal, with false, the server's message and an empty list, so it
// must look at the flag first.
void RpcController::GetWithdrawStatus(std::function<void(bool, const std::string&, const std::vector<int>&)> cb) {
    onWithdrawStatus_ = std::move(cb);
    Send(RPC::GET_WITHDRAW_STATUS, RawJson{}, Shown::None);
}

// The new balance is stored and then announced through EventWithdrawAmount; there is no callback
// to pass.
void RpcController::WithdrawAmount(const WithdrawAmountReqModel& request) {
    Send(RPC::WITHDRAW_AMOUNT, app::ToRawJson(request), Shown::DataLoader);
}

// The callback gets the reply's status and message for success and refusal alike; the reply body
// is not read.
void RpcController::ValidateRewardCollection(std::function<void(bool, const std::string&)> cb) {
    onValidateReward_ = std::move(cb);
    Send(RPC::VALIDATE_REWARD_COLLECTION, app::ToRawJson(UserIdBody()), Shown::None);
}

// The reply updates both balances in the stored profile and then raises EventUserProfileUpdated,
// where screens can pick them up.
void RpcController::CollectReward() {
    Send(RPC::COLLECT_REWARD, app::ToRawJson(UserIdBody()), Shown::None);
}

// ---- replies ----

void RpcController::Hide(Shown shown) {
    auto* ui = services_.ui;
    if (!ui) return;
    if (shown == Shown::Loader || shown == Shown::Both) ui->HideLoader();
    if (shown == Shown::DataLoader || shown == Shown::Both) ui->HideDataLoader();
}

// The common end of a refused call: the loader goes and the server's message is shown. The
// operation's callback is not run from here.
void RpcController::Fail(const BaseDataModel& reply, Shown shown) {
    Hide(shown);
    if (services_.ui) services_.ui->ShowToast(reply.Message.value_or(""));
}

// Handles a reply that carries one record, with three outcomes: a refusal ends in Fail, an
// unreadable body is logged and dropped, and a readable one goes to the callback. The loader is
// hidden before the callback runs, so a callback may open a loader of its own without losing it.
template <class R>
void RpcController::Simple(const BaseDataModel& reply, Shown shown, const std::function<void(const R&)>& callback) {
    if (!reply.Status) return Fail(reply, shown);
    Hide(shown);
    auto record = ReadBody<R>(reply.Data);
    if (!record) {
        spdlog::error("{}::{}::reply body is no record; dropped", kLog, reply.Method.value_or(""));
        return;
    }
    if (callback) callback(*record);
}

// The same three outcomes as Simple, for a body that is a list. A null body counts as an empty
// list and still reaches the callback.
template <class R>
void RpcController::SimpleList(const BaseDataModel& reply, Shown shown,
                               const std::function<void(const std::vector<R>&)>& callback) {
    if (!reply.Status) return Fail(reply, shown);
    Hide(shown);
    auto list = ReadList<R>(reply.Data);
    if (!list) {
        spdlog::error("{}::{}::reply body is no list; dropped", kLog, reply.Method.value_or(""));
        return;
    }
    if (callback) callback(*list);
}

// An amount the reply did not carry is passed as an empty optional, as the withdrawal branches do
// for the fun coins.
void RpcController::StoreBalances(const NullableString& coins, const NullableString& funCoins) {
    if (!PreferenceManager::HasInstance()) return;
    app::ProfileUpdate update;
    update.Coins = coins;
    update.FunCoins = funCoins;
    PreferenceManager::UpdateUserProfile(update);
}

// Finds the branch for a reply by its method name. A name that no branch knows falls through to
// the end and leaves nothing but the debug line. The local callbacks below may capture the reply
// by reference because Simple runs them before it returns.
void RpcController::RpcResponse(const BaseDataModel& reply) {
    if (IsBlank(reply.Method)) {
        spdlog::error("{}::Something went wrong please check RPC response data", kLog);
        return;
    }
    // The server's spelling may vary in case, so the name is lowered once; the RPC constants have
    // to be lower case to match it.
    const std::string method = Lower(*reply.Method);
    spdlog::debug("{}:::{}:::{}\n{}", kLog, ConstantName(method), method, LoggableJson(reply.Data.Text));
    const bool hasPrefs = PreferenceManager::HasInstance();
    // Replies carry balances as numbers while the profile update takes text, so the number is
    // written the way the application's JSON writes it.
    auto text = [](double d) { return app::ToJson(d); };

    if (method == RPC::LOGIN_USER) return OnLoginUser(reply);
    if (method == RPC::REGISTER_USER) return OnRegisterUser(reply);
    if (method == RPC::GET_PROFILE) return OnGetProfile(reply);
    if (method == RPC::CURRENT_GAME) return OnCurrentGame(reply);
    if (method == RPC::N_LOGOUT) return OnLogout(reply);
    if (method == RPC::GET_OTP) return Simple(reply, Shown::Loader, onGetOtp_);
    if (method == RPC::RETRIEVE_PIN) {
        // Simple shows the message only for a refusal, so this wrapper shows it for success too,
        // before the screen's own callback.
        std::function<void(const RetrievePinResModel&)> cb = [this, &reply](const RetrievePinResModel& r) {
            if (services_.ui) services_.ui->ShowToast(reply.Message.value_or(""));
            if (onRetrievePin_) onRetrievePin_(r);
        };
        return Simple(reply, Shown::DataLoader, cb);
    }
    if (method == RPC::PIN_CHANGE) {
        std::function<void(const ChangePinResModel&)> cb = [this, hasPrefs](const ChangePinResModel& r) {
            if (hasPrefs) {
                auto cred = PreferenceManager::GetLoginCred();
                // A login is replaced only where one with a mobile number was remembered before,
                // so changing the PIN does not start remembering a user who had no saved login.
                if (cred && cred->MobNo && !cred->MobNo->empty()) {
                    app::LoginReqModel remembered;
                    remembered.MobNo = r.MobNo;
                    remembered.Pin = r.Pin;
                    PreferenceManager::SaveLoginCred(remembered);
                }
            }
            if (onChangePin_) onChangePin_(r);
        };
        return Simple(reply, Shown::Loader, cb);
    }
    if (method == RPC::EDIT_PROFILE) {
        std::function<void(const EditProfileResModel&)> cb = [this, hasPrefs](const EditProfileResModel& r) {
            // The values come from the reply, not from the request, and are stored before the
            // event so that listeners reading the profile see the new ones.
            if (hasPrefs) {
                app::ProfileUpdate update;
                update.PPic = r.PPic;
                update.UName = r.UName;
                update.CountryId = r.CountryId;
                PreferenceManager::UpdateUserProfile(update);
            }
            EventDelegateEditProfile.Invoke(r);
        };
        return Simple(reply, Shown::DataLoader, cb);
    }
    if (method == RPC::GET_CONTACT_US_DATA) {
        // A refusal or a null body leaves the contact data stored earlier untouched, and the user
        // is shown nothing.
        if (reply.Status && !reply.Data.IsNull() && hasPrefs) PreferenceManager::SetContactUsData(reply.Data.Text);
        return;
    }
    if (method == RPC::GIFT_LIST) {
        if (!reply.Status) return Fail(reply, Shown::DataLoader);
        Hide(Shown::DataLoader);
        if (hasPrefs) PreferenceManager::SetGiftList(reply.Data.Text);
        return;
    }
    if (method == RPC::WITHDRAWAL_REQUEST) {
        if (!reply.Status) return Fail(reply, Shown::DataLoader);
        Hide(Shown::DataLoader);
        // An unreadable body skips the balance and the event, yet the toast below still shows the
        // server's message.
        if (auto r = ReadBody<UserCoinBalanceResModel>(reply.Data)) {
            if (EventDelegateClaimGiftRes.HasListeners()) {
                StoreBalances(text(r->Coins), std::nullopt);
                EventDelegateClaimGiftRes.Invoke(*r);
            }
        }
        if (services_.ui) services_.ui->ShowToast(reply.Message.value_or(""));
        return;
    }
    if (method == RPC::WITHDRAW_AMOUNT) {
        std::function<void(const WithdrawAmountResModel&)> cb = [this, text](const WithdrawAmountResModel& r) {
            // Stored before the event, so a listener that reads the profile finds the same balance
            // as the one it is given.
            StoreBalances(text(r.Coins), std::nullopt);
            EventWithdrawAmount.Invoke(r.Coins);
        };
        return Simple(reply, Shown::DataLoader, cb);
    }
    if (method == RPC::COLLECT_REWARD) {
        std::function<void(const AdRewardModel&)> cb = [this, text](const AdRewardModel& r) {
            StoreBalances(text(r.Coins), text(r.FunCoins));
            EventUserProfileUpdated.Invoke();
        };
        return Simple(reply, Shown::Loader, cb);
    }
    if (method == RPC::GET_KYC_DATA) {
        std::function<void(const KycModel&)> cb = [this, hasPrefs](const KycModel& r) {
            if (onKycData_) onKycData_(r);
            if (hasPrefs) {
                auto profile = PreferenceManager::GetUserProfile();
                // The flag is written once, on the first approved reply: a profile already marked
                // is left alone, and a status that is missing or different does not clear it. Case
                // is ignored, so "Approved" matches.
                if (profile && !profile->IsKYC && r.KycStatus && Lower(*r.KycStatus) == "approved") {
                    app::ProfileUpdate update;
                    update.IsKYC = true;
                    PreferenceManager::UpdateUserProfile(update);
                }
            }
        };
        return Simple(reply, Shown::DataLoader, cb);
    }
    if (method == RPC::GET_GAME_WIN_DETAILS) return SimpleList(reply, Shown::DataLoader, onGameWinDetails_);
    if (method == RPC::GET_ONLINE_PLAYERS) {
        std::function<void(const OnlinePlayerModel&)> cb = [this](const OnlinePlayerModel& r) {
            EventOnlinePlayers.Invoke(r);
        };
        return Simple(reply, Shown::DataLoader, cb);
    }
    if (method == RPC::GET_WITHDRAW_OTP) return Simple(reply, Shown::Both, onWithdrawOtp_);
    if (method == RPC::GET_WITHDRAW_STATUS) {
        // Hidden ahead of the status test because success and refusal share the rest of this
        // branch.
        Hide(Shown::Both);
        std::vector<int> list;
        if (reply.Status) {
            // An unreadable list is passed on as an empty one, together with the status the server
            // sent.
            if (auto l = ReadList<int>(reply.Data)) list = std::move(*l);
        }
        if (onWithdrawStatus_) onWithdrawStatus_(reply.Status, reply.Message.value_or(""), list);
        return;
    }
    if (method == RPC::VALIDATE_REWARD_COLLECTION) {
        // Nothing is hidden here because the operation opens no loader.
        if (onValidateReward_) onValidateReward_(reply.Status, reply.Message.value_or(""));
        return;
    }
    if (method == RPC::GET_LEADERBOARD_LIST) return Simple(reply, Shown::DataLoader, onLeaderboard_);
    if (method == RPC::LEADER_BOARD_PREVIOUS) return SimpleList(reply, Shown::DataLoader, onLeaderboardPrevious_);
    if (method == RPC::LEADER_BOARD_RULES) return Simple(reply, Shown::DataLoader, onLeaderboardRules_);
    if (method == RPC::GET_NOTICE) return Simple(reply, Shown::DataLoader, onNotice_);
    if (method == RPC::GET_ONLINE_GAME_BETLIST) return SimpleList(reply, Shown::DataLoader, onBetList_);
    if (method == RPC::GET_SHOP_PLAN) return SimpleList(reply, Shown::DataLoader, onShopPlan_);
    // The screen shows "Loading Game" while the table is made: a refusal takes it down too.
    if (method == RPC::CREATE_PVT_TABLE) return Simple(reply, Shown::Both, onCreatePvtTable_);
    if (method == RPC::JOIN_PVT_TABLE) return Simple(reply, Shown::DataLoader, onJoinPvtTable_);
    if (method == RPC::WITHDRAWAL_LIST) return SimpleList(reply, Shown::DataLoader, onWithdrawHistory_);
}

void RpcController::OnLoginUser(const BaseDataModel& reply) {
    auto* ui = services_.ui;
    if (ui) ui->HideLoader();
    std::optional<app::UserProfileModel> profile;
    // Parsed directly rather than through ReadBody, which would turn a null body into an empty
    // profile and let the login pass.
    if (reply.Status) profile = app::ParseRecord<app::UserProfileModel>(reply.Data);
    // A refusal and a success without a readable profile end the same way, with a toast and the
    // failure callback; the second is logged as well.
    if (!profile) {
        if (reply.Status) spdlog::error("{}::loginuser::reply carries no profile", kLog);
        if (ui) ui->ShowToast(reply.Message.value_or(""));
        if (onLoginFailed_) onLoginFailed_();
        return;
    }
    profile->userType = app::UserType::Registered;
    // The profile has to be stored before UpdateDeviceInfo, which reads the user id back from the
    // preferences.
    if (PreferenceManager::HasInstance()) PreferenceManager::SetUserProfile(*profile);
    UpdateDeviceInfo();
    const std::string userId = profile->UserId.value_or("");
    // A copy for the continuation, which may run after this function's profile is gone.
    auto stored = *profile;
    server_.ConnectUser(
        userId,
        [this, stored, userId] {
            // Runs once the room connection has accepted the user. The current game is asked for
            // after the callback, since its reply may replace the screen with the game scene.
            if (onLoginUser_) onLoginUser_(stored);
            GetCurrentGame(userId);
        },
        [] { spdlog::warn("{}::Failed to connect user!", kLog); });
}

void RpcController::OnRegisterUser(const BaseDataModel& reply) {
    auto* ui = services_.ui;
    if (ui) ui->HideLoader();
    if (!reply.Status) {
        if (ui) ui->ShowToast(reply.Message.value_or(""));
        return;
    }
    // As in the login handler, the direct parse keeps a null body from passing as an empty
    // profile.
    auto profile = app::ParseRecord<app::UserProfileModel>(reply.Data);
    if (!profile) {
        spdlog::error("{}::registeruser::reply carries no profile", kLog);
        return;
    }
    profile->userType = app::UserType::Registered;
    // Stored before UpdateDeviceInfo for the same reason as at login: the report takes its user id
    // from the preferences.
    if (PreferenceManager::HasInstance()) {
        PreferenceManager::SetUserProfile(*profile);
        app::LoginReqModel remembered;
        remembered.MobNo = profile->MobNo;
        remembered.Pin = services_.deviceId();
        PreferenceManager::SaveLoginCred(remembered);
    }
    UpdateDeviceInfo();
    auto stored = *profile;
    // The callback waits for the room connection, as at login, but no current game is asked for
    // afterwards.
    server_.ConnectUser(
        profile->UserId.value_or(""),
        [this, stored] {
            if (onRegisterUser_) onRegisterUser_(stored);
        },
        [] { spdlog::warn("{}::Failed to connect user!", kLog); });
}

void RpcController::OnGetProfile(const BaseDataModel& reply) {
    auto* ui = services_.ui;
    if (!reply.Status) return Fail(reply, Shown::DataLoader);
    Hide(Shown::DataLoader);
    auto profile = app::ParseRecord<app::UserProfileModel>(reply.Data);
    if (!profile) {
        spdlog::error("{}::getprofile::reply carries no profile", kLog);
        return;
    }
    // The status says that the request worked; IsActive says whether the account may be used. An
    // inactive account loses its stored profile and is sent to the login scene, without the event
    // or the callback.
    if (profile->IsActive) {
        profile->userType = app::UserType::Registered;
        if (PreferenceManager::HasInstance()) PreferenceManager::SetUserProfile(*profile);
        // Raised after the profile is stored and before the callback, so both find the new data in
        // the preferences.
        EventUserProfileUpdated.Invoke();
        if (onGetUserData_) onGetUserData_(*profile);
    } else {
        if (PreferenceManager::HasInstance()) PreferenceManager::ResetUserProfile();
        if (ui) {
            ui->ShowToast(reply.Message.value_or(""));
            ui->LoadScene(std::string(app::Constant::SCENE_LOGIN));
        }
    }
}

void RpcController::OnCurrentGame(const BaseDataModel& reply) {
    auto* ui = services_.ui;
    if (ui) ui->HideLoader();
    if (!reply.Status) {
        // This request is also made without the user asking, right after a login, so a refusal
        // without a message shows no empty toast.
        if (ui && !IsBlank(reply.Message)) ui->ShowToast(*reply.Message);
        return;
    }
    auto game = app::ParseRecord<CurrentGameDataModel>(reply.Data);
    if (!game) return;
    if (PreferenceManager::HasInstance()) {
        // Cleared before it is known whether there is a game to return to, so a reply without a
        // room also removes what an earlier game left behind.
        PreferenceManager::ResetGame();
        PreferenceManager::ResetGameType();
    }
    // Both ids are needed to rejoin; without either there is no game to return to, and the scene
    // stays as it is.
    if (IsBlank(game->RoomId) || IsBlank(game->LobbyId)) return;
    // The game type below follows from the length of the room name: 10 characters give PRIVATE and
    // 11 give ONLINE. A missing name counts as length 0 and gives PRIVATE.
    app::TableInfoModel table;
    table.game = game->game;
    table.pinColor = app::PinColor::red;
    table.IsJoinRoom = true;
    // Private table codes are at most 10 digits; matchmaking rooms have longer names.
    table.gameType = game->RoomName.value_or("").size() < 11 ? app::GameType::PRIVATE : app::GameType::ONLINE;
    table.gameMode = app::GameMode::CLASSIC;
    table.RoomId = game->RoomId;
    table.LobbyId = game->LobbyId;
    // The reply's room name serves for the length test alone; the stored table identifies the room
    // by its ids.
    table.LobbyName.reset();
    table.RoomName.reset();
    // Stored before the scene change so that the table is in place when the game scene loads.
    if (PreferenceManager::HasInstance()) PreferenceManager::SetTableInfo(table);
    if (ui) ui->LoadScene(std::string(app::Constant::SCENE_GAME));
}

void RpcController::OnLogout(const BaseDataModel& reply) {
    auto* ui = services_.ui;
    // A user already at the login scene gets no second toast or reload. When the scene is unknown
    // the name is empty, and the logout goes ahead.
    if (ui && ui->ActiveScene() == app::Constant::SCENE_LOGIN) return;
    if (PreferenceManager::HasInstance()) PreferenceManager::ResetUserProfile();
    if (ui) {
        ui->ShowToast(reply.Message.value_or(""));
        ui->LoadScene(std::string(app::Constant::SCENE_LOGIN));
    }
}

// ---- web calls ----

void RpcController::Post(const std::string& url, const Fields& fields,
                         std::function<void(std::optional<std::string>, std::string)> done) {
    // The refusals in this function call done before Post returns, so a caller handles a refused
    // address and a failed request in the same place. The test for a bare path comes before the
    // address rule, which gives a missing base address its own message instead of "not allowed".
    if (!services_.post) {
        done(std::string("no HTTP client"), {});
        return;
    }
    // A path alone: the base address (a setting, or the contact record's) is not known.
    if (url.find("://") == std::string::npos) {
        done("no base address is configured for " + url, {});
        return;
    }
    if (!services_.isAllowedAddress(url)) {
        done("address not allowed: " + url, {});
        return;
    }
    services_.post(url, fields, std::move(done));
}

// Reports the device after a login or registration. The result is only logged, so neither waits
// for it nor fails with it. The reply handler captures nothing and does not depend on the
// controller still existing.
void RpcController::UpdateDeviceInfo() {
    DeviceFacts facts = services_.deviceFacts ? services_.deviceFacts() : DeviceFacts{};
    Fields fields{{"UserId", StoredUserId()},
                  {"Installer", facts.Installer},
                  {"DeviceModel", facts.DeviceModel},
                  {"DeviceName", facts.DeviceName},
                  {"Os", facts.Os},
                  {"Width", std::to_string(facts.Width)},
                  {"Height", std::to_string(facts.Height)}};
    Post(JoinUrl(services_.controlPanelBase, "/api/update-device-info"), fields,
         [](std::optional<std::string> error, const std::string& body) {
             if (error) {
                 spdlog::warn("{}::UpdateDeviceInfo::{}", kLog, *error);
                 return;
             }
             if (!app::ParseRecord<RpcResponseModel>(body))
                 spdlog::warn("{}::UpdateDeviceInfo::reply is no JSON", kLog);
         });
}

void RpcController::CheckForMaintenanceAndUpdateApi(
    std::function<void(const RpcResponseModel&, const std::optional<MaintenanceUpdateModel>&)> success,
    std::function<void(const std::string&)> failure) {
    DeviceFacts facts = services_.deviceFacts ? services_.deviceFacts() : DeviceFacts{};
    Fields fields{{"Width", std::to_string(facts.Width)}, {"Height", std::to_string(facts.Height)}};
    // Both callbacks are copied into the handler because the reply may come long after the caller
    // has returned.
    Post(JoinUrl(services_.controlPanelBase, "/api/authorize"), fields,
         [success, failure](std::optional<std::string> error, const std::string& body) {
             if (error) {
                 spdlog::warn("{}::On Failure {}", kLog, *error);
                 if (failure) failure(*error);
                 return;
             }
             auto reply = app::ParseRecord<RpcResponseModel>(body);
             if (!reply) {
                 // Reported like a failed request, so the caller can try again.
                 spdlog::error("{}::maintenance reply is no JSON", kLog);
                 if (failure) failure("the maintenance reply is no JSON");
                 return;
             }
             // Stays empty when Data is null or cannot be read. The success callback still runs
             // then, so it has to allow for a missing model.
             std::optional<MaintenanceUpdateModel> model;
             if (!reply->Data.IsNull()) {
                 model = app::ParseRecord<MaintenanceUpdateModel>(reply->Data);
                 if (model && PreferenceManager::HasInstance()) {
                     // The ratio is stored before the event, so listeners can read the new value
                     // from the preferences.
                     PreferenceManager::SetScaleRatio(model->ScaleRatio);
                     OnGetScaleRatio.Invoke();
                 }
             }
             if (success) success(*reply, model);
         });
}

void RpcController::KycApi(std::function<void(const std::optional<KycModel>&)> success,
                           std::function<void(const std::string&)> failure, const KycModel& data) {
    // The base address comes from the contact record, not from the configured control panel. Until
    // that record is stored the base is empty, and Post reports this through the failure callback.
    auto base = PreferenceManager::HasInstance() ? PreferenceManager::GetContactUsData().BaseUrl : std::nullopt;
    Fields fields{{"UserId", data.UserId.value_or("")},
                  {"Name", data.Name.value_or("")},
                  {"Address", data.Address.value_or("")},
                  {"PanCard", data.PanCard.value_or("")},
                  {"AdhaarCardFront", data.AdhaarCardFront.value_or("")},
                  {"AdhaarCardBack", data.AdhaarCardBack.value_or("")}};
    Post(JoinUrl(base.value_or(""), "/api/Kyc"), fields,
         [success, failure](std::optional<std::string> error, const std::string& body) {
             if (error) {
                 if (failure) failure(*error);
                 return;
             }
             auto reply = app::ParseRecord<RpcResponseModel>(body);
             if (!reply) {
                 spdlog::error("{}::KYC reply is no JSON", kLog);
                 return;
             }
             // Success means here that the reply was JSON; the record is an empty optional when
             // Data could not be read as one.
             if (success) success(app::ParseRecord<KycModel>(reply->Data));
         });
}

void RpcController::UploadMediaApi(const UploadMediaModel& data) {
    auto base = PreferenceManager::HasInstance() ? PreferenceManager::GetContactUsData().BaseUrl : std::nullopt;
    Fields fields{{"ProfilePic", data.ProfilePic.value_or("")}, {"UserId", data.UserId.value_or("")}};
    // This handler uses the controller's own event and therefore captures this, so the controller
    // must still exist when the reply arrives.
    Post(JoinUrl(base.value_or(""), "/api/UploadProfilePic"), fields,
         [this](std::optional<std::string> error, const std::string& body) {
             if (error) {
                 spdlog::warn("{}::UploadMediaApi::{}", kLog, *error);
                 return;
             }
             auto reply = app::ParseRecord<RpcResponseModel>(body);
             // Two layers are read, the envelope and the record inside it. A failure in either
             // leaves media empty and ends in the same log line.
             auto media = reply ? app::ParseRecord<UploadMediaModel>(reply->Data) : std::nullopt;
             if (!media) {
                 spdlog::error("{}::picture upload reply unreadable", kLog);
                 return;
             }
             if (PreferenceManager::HasInstance()) {
                 // Only the picture field is set, and it is stored before the event, so listeners
                 // find the profile already changed.
                 app::ProfileUpdate update;
                 update.PPic = media->ProfilePic;
                 PreferenceManager::UpdateUserProfile(update);
             }
             if (EventDelegateProfilePicUpdated.HasListeners())
                 EventDelegateProfilePicUpdated.Invoke(media->ProfilePic.value_or(""));
         });
}

}  // namespace pellino::net
