/*
 * Starts an online or private game from a ready request, without the set-up screens. The path is a
 * chain of server calls: connect, log in, fetch the bet list, create the table if one is wanted,
 * then store the record and load the game; joining by code skips the middle steps. Step puts a
 * deadline on the call about to be made, and the chain ends in Play or Fail. These share
 * finished_, so the result is reported once. Callbacks hold a weak reference to self_, which lets
 * the object be destroyed while a call is pending.
 */
#include "lobby/online/OnlinePlayShortcut.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "engine/Scheduler.h"
#include "lobby/online/OnlineTableSetup.h"
#include "lobby/online/SetupScreen.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"

namespace pellino::lobby {

namespace ss = setup_screen;

// self_ is a shared cell holding the object's address. Callbacks keep only a weak_ptr to it and
// check both the cell and the address in it before use.
OnlinePlayShortcut::OnlinePlayShortcut(OnlinePlayRequest request)
    : request_(std::move(request)), self_(std::make_shared<OnlinePlayShortcut*>(this)) {}

OnlinePlayShortcut::~OnlinePlayShortcut() {
    *self_ = nullptr;
    // The scheduler may already be gone at shutdown, so it is looked up before the timer is
    // cancelled.
    if (timer_ != 0 && engine::Scheduler::TryInstance()) engine::Scheduler::Instance().Cancel(timer_);
}

// Each server step gets a deadline: a refused call answers only with a toast.
void OnlinePlayShortcut::Step(const std::string& what) {
    // Without a scheduler the steps simply run with no deadline.
    auto* scheduler = engine::Scheduler::TryInstance();
    if (!scheduler) return;
    // One timer serves the whole chain: starting a step cancels the deadline of the one before, so
    // each step gets the full StepTimeout.
    if (timer_ != 0) scheduler->Cancel(timer_);
    std::weak_ptr<OnlinePlayShortcut*> weak = self_;
    timer_ = scheduler->Invoke({}, "OnlinePlayShortcut", StepTimeout, [weak, what] {
        auto alive = weak.lock();
        if (!alive || !*alive) return;
        (*alive)->timer_ = 0;
        (*alive)->Fail("no answer from the server to " + what + " (its message, if any, is on screen)");
    });
}

// Problems found before the connection, such as a missing login, are reported through done before
// Start returns, so the caller must be ready for that.
void OnlinePlayShortcut::Start(Done done, TableCode onTableCode) {
    done_ = std::move(done);
    onTableCode_ = std::move(onTableCode);
    auto* server = net::ServerManager::TryInstance();
    auto* rpc = net::RpcController::TryInstance();
    if (!server || !rpc || !app::ApplicationManager::HasInstance())
        return Fail("online play is off (no room server or payload key configured)");
    app::LoginReqModel login;
    // An ID and a PIN count only as a pair; if just one is given, the remembered login is used.
    if (request_.loginId && request_.loginPin) {
        login.MobNo = *request_.loginId;
        login.Pin = *request_.loginPin;
    } else if (auto remembered = app::PreferenceManager::HasInstance() ? app::PreferenceManager::GetLoginCred()
                                                                       : std::nullopt) {
        login = *remembered;
    }
    if (!login.MobNo || login.MobNo->empty() || !login.Pin || login.Pin->empty())
        return Fail("no remembered login: log in once in the client, or give --login ID PIN");
    login.Email = std::nullopt;
    // The device fields always come from this installation and replace those in a remembered
    // login.
    login.DeviceId = app::ApplicationManager::Instance().GetDeviceId();
    login.DeviceToken = app::PreferenceManager::HasInstance() ? app::PreferenceManager::GetFcmToken() : std::string();

    ss::ShowLoader(LoaderLoadingGame);
    std::weak_ptr<OnlinePlayShortcut*> weak = self_;
    Step("the connection");
    // The login is captured by value because the local is gone by the time the connection answers.
    // LoginUser is sent only from the success callback, as it needs the connection.
    server->Connect(
        [weak, login] {
            auto alive = weak.lock();
            if (!alive || !*alive) return;
            (*alive)->Step("loginuser");
            net::RpcController::Instance().LoginUser(
                login,
                [weak](const app::UserProfileModel&) {
                    if (auto a = weak.lock(); a && *a) (*a)->LoggedIn();
                },
                [weak] {
                    if (auto a = weak.lock(); a && *a) (*a)->Fail("the server refused the login");
                });
        },
        [weak](const std::string& error) {
            if (auto a = weak.lock(); a && *a) (*a)->Fail("the room server could not be reached: " + error);
        });
}

void OnlinePlayShortcut::LoggedIn() {
    // The deadline may have failed the start before this answer came; a late login must not carry
    // on with it.
    if (finished_) return;
    // The code already names the table, so no bet list, balance check or table creation is needed
    // here.
    if (request_.gameType == app::GameType::PRIVATE && !request_.create) {
        Play(PrivateJoinTable(request_.game, request_.code));
        return;
    }
    table_ = request_.gameType == app::GameType::PRIVATE ? NewPrivateTable(request_.game, request_.playType)
                                                         : NewOnlineTable(request_.game, request_.playType);
    // Players and mode must be set before PoolName, which derives from the record the pool whose
    // bets are requested.
    table_.MaxPlayer = request_.players;
    table_.gameMode = request_.mode;
    const std::string pool = PoolName(table_);
    net::OnlineGameBetReqModel list;
    list.UserId = ss::StoredProfile().UserId;
    list.Lobby = pool;
    std::weak_ptr<OnlinePlayShortcut*> weak = self_;
    Step("getonlinegamebetlist");
    net::RpcController::Instance().GetOnlineGameBetlist(list, [weak](const std::vector<net::OnlineGameBetResModel>& bets) {
        auto alive = weak.lock();
        if (!alive || !*alive) return;
        std::vector<std::int64_t> amounts;
        for (const auto& b : SortedByAmount(bets)) amounts.push_back(b.BetAmt);
        (*alive)->BetListArrived(amounts);
    });
}

void OnlinePlayShortcut::BetListArrived(const std::vector<std::int64_t>& amounts) {
    if (finished_) return;
    // As on the screen, only a bet the server offers for the pool can be chosen.
    if (std::find(amounts.begin(), amounts.end(), request_.bet) == amounts.end()) {
        std::string offered;
        // Joins the amounts with commas: 100 and 500 become "100, 500", so asking for 200 tells
        // the user which bets would have worked.
        for (auto a : amounts) offered += (offered.empty() ? "" : ", ") + std::to_string(a);
        return Fail("the server offers no bet of " + std::to_string(request_.bet) + " at " + PoolName(table_) +
                    " (offered: " + (offered.empty() ? "none" : offered) + ")");
    }
    const auto profile = ss::StoredProfile();
    if (request_.gameType == app::GameType::ONLINE) {
        // ChooseOnlineBet either completes table_ or returns the reason for refusal, which goes to
        // the caller unchanged.
        if (auto refused = ChooseOnlineBet(table_, request_.bet, request_.mode, profile)) return Fail(*refused);
        Play(table_);
        return;
    }
    // The bet toggle of the private set-up: the mode of the mode toggles and the amount.
    table_.gameMode = request_.mode;
    table_.BetAmount = static_cast<double>(request_.bet);
    // Checked after the amount is in the record and before the server is asked, so a refused bet
    // does not create a table.
    if (auto refused = CheckPrivateCreate(table_, profile)) return Fail(*refused);
    std::weak_ptr<OnlinePlayShortcut*> weak = self_;
    Step("createpvttable");
    net::RpcController::Instance().CreatePvtTable(
        CreateRequestFor(table_, profile.UserId.value_or("")), [weak](const net::CreatePvtTblResModel& reply) {
            auto alive = weak.lock();
            if (!alive || !*alive) return;
            auto& self = **alive;
            const std::string code = reply.TblId.value_or("");
            // The code goes into the record first and is then reported through onTableCode_,
            // before Play, so the caller has it when the game scene starts to load.
            PrivateTableCreated(self.table_, code);
            if (self.onTableCode_) self.onTableCode_(code);
            self.Play(self.table_);
        });
}

// finished_ is set only after the record was stored; set earlier, it would make Fail return at
// once and the caller would never hear of the failed store.
void OnlinePlayShortcut::Play(const app::TableInfoModel& table) {
    if (finished_) return;
    ss::ShowLoader(LoaderLoadingGame);
    if (!StoreAndPlay(table)) return Fail("the game could not be stored in the preferences database");
    stored_ = table;
    finished_ = true;
    if (timer_ != 0) {
        engine::Scheduler::Instance().Cancel(timer_);
        timer_ = 0;
    }
    // Called last, when the timer is cancelled and the state is final; an empty optional means
    // success.
    if (done_) done_(std::nullopt);
}

// Only the first outcome counts: after a success or an earlier failure this does nothing. The
// loader is hidden here, so no failing step has to do it.
void OnlinePlayShortcut::Fail(const std::string& message) {
    if (finished_) return;
    finished_ = true;
    if (timer_ != 0 && engine::Scheduler::TryInstance()) engine::Scheduler::Instance().Cancel(timer_);
    timer_ = 0;
    if (auto* d = app::ApplicationDialogManager::TryInstance()) d->HideLoader();
    if (done_) done_(message);
}

}  // namespace pellino::lobby
