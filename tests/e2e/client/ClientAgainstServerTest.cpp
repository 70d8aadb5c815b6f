// The client's room connection and call controller against the real pellino-server over
// loopback: every call family accepted and refused, the queue while the server is away, the
// close-reconnect timer bringing the connection back after a restart, and `pellino rpc`.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "app/Config.h"
#include "app/PreferenceManager.h"
#include "e2e/rpc/ServerProcess.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "net/OnlineServices.h"
#include "platform/crypto/SecretBox.h"
#include "platform/http/NetworkService.h"
#include "platform/prefs/KeyValueStore.h"

using namespace pellino;
using namespace pellino::net;

namespace {

class CountingUi : public INetUi {
public:
    std::vector<std::string> toasts;
    void ShowLoader(const std::string&) override {}
    void HideLoader() override {}
    void ShowDataLoader() override {}
    void HideDataLoader() override {}
    void ShowToast(const std::string& text) override { toasts.push_back(text); }
    void ShowInfoDialog(const std::string&, const std::string&, const std::string&, const std::string&,
                        std::function<void()>) override {}
    void LoadScene(const std::string&) override {}
    std::string ActiveScene() const override { return "_Lobby"; }
    int Count(const std::string& text) const {
        int n = 0;
        // The comparison adds 1 for a toast whose text is exactly equal and 0 otherwise, so a
        // toast that merely contains the text does not count.
        for (const auto& t : toasts) n += t == text;
        return n;
    }
};

// Declaration order matters here because later members are built from earlier ones: the scheduler
// keeps a reference to the clock, the store is opened with the box, and the preferences wrap the
// store. Moving one above what it uses would initialise it from an object that does not exist yet.
struct ClientAgainstServer : ::testing::Test {
    pellino::testing::ServerProcess server;
    platform::http::NetworkService network;
    engine::Time time;
    engine::Scheduler scheduler{time};
    std::shared_ptr<const platform::SecretBox> box = platform::SecretBox::FromKey(platform::Bytes(32, 3));
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::OpenInMemory(box);
    app::PreferenceManager prefs{*store};
    CountingUi ui;
    // Read through the isReachable callback at the moment of the question, so a test can switch
    // the network off and on without creating the services again.
    bool reachable = true;
    std::unique_ptr<app::Config> config;
    std::unique_ptr<OnlineServices> online;
    std::vector<BaseDataModel> replies;  // every call reply, in order

    void SetUp() override {
        // A fatal assertion in SetUp keeps the test body from running, and the server has to be up
        // before its address is read below.
        ASSERT_TRUE(server.Start()) << server.Error();
        app::Config::Values v;
        v.RoomServer = "http://" + server.Address();
        // The addresses given here are http, not https, so plain HTTP has to be allowed
        // explicitly.
        v.AllowPlainHttp = true;
        v.PayloadKey = pellino::testing::ServerProcess::Key;
        v.ControlPanel = "http://" + server.Address();
        config = std::make_unique<app::Config>(v);
        OnlineServices::Options o;
        o.scheduler = &scheduler;
        o.ui = &ui;
        o.isReachable = [this] { return reachable; };
        o.identity.deviceId = [] { return std::string("e2e-device-0001"); };
        // Giving the address here makes the announced one fixed. Recreate leaves this callback out
        // on purpose so that the lookup takes place.
        o.identity.ipAddress = [] { return NullableString("127.0.0.1"); };
        std::string error;
        online = OnlineServices::Create(*config, o, error);
        ASSERT_TRUE(online) << error;
        // A reply is stored before it is handed to the controller. A test that waits for a
        // controller callback can therefore look the reply up in the list as soon as the callback
        // has run.
        online->server->AttachRpc([this](const BaseDataModel& m) {
            replies.push_back(m);
            online->rpc->RpcResponse(m);
        });
    }
    // The services go first, while everything they point at still exists. The reply list is
    // declared after them and would otherwise be destroyed before them, although the attached
    // handler writes to it.
    void TearDown() override { online.reset(); }
    // The services as the program makes them: no address given, the device manager finds it.
    void Recreate(const std::string& addressEcho) {
        // The services were created from the current configuration, so they are dropped before it
        // is replaced.
        online.reset();
        // A full copy of the values, which stays valid after the configuration is reset two lines
        // below. Everything but the echo address carries over, so the new services talk to the
        // same server.
        app::Config::Values v = config->Get();
        v.AddressEcho = addressEcho;
        config.reset();  // one configuration at a time
        config = std::make_unique<app::Config>(v);
        OnlineServices::Options o;
        o.scheduler = &scheduler;
        o.ui = &ui;
        o.isReachable = [this] { return reachable; };
        o.identity.deviceId = [] { return std::string("e2e-device-0001"); };
        // Fixed model and screen size, so the device report stored by the server can be compared
        // with known values instead of those of the machine running the test.
        o.deviceModel = "Test Model 7";
        o.screenSize = [] { return std::pair<int, int>{720, 1280}; };
        std::string error;
        online = OnlineServices::Create(*config, o, error);
        ASSERT_TRUE(online) << error;
        online->server->AttachRpc([this](const BaseDataModel& m) {
            replies.push_back(m);
            online->rpc->RpcResponse(m);
        });
    }

    // Polls the network and moves the virtual clock by 50 ms per turn, so timers keep pace with
    // the network however fast the machine is. `seconds` of real time is only the give-up limit.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30.0) {
        // The limit uses the steady clock, which is separate from the virtual clock and is not
        // moved by changes to the system time.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the limit, so one that already holds returns true without
        // polling, and one met during the last turn still counts as success.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            // The order within a turn is network, clock, timers: replies that have arrived are
            // handled first, then the timers run against the advanced time. One virtual second
            // takes 20 turns, as 20 times 0.05 is 1.
            network.RunFor(0.005);
            time.AdvanceExact(0.05);
            scheduler.Update();
        }
        return true;
    }
    // Lets `seconds` of virtual time pass (the timers run; however long that takes for real).
    void RunVirtual(double seconds) {
        // The target is on the virtual clock, which moves only when RunUntil turns. Asking for 6.5
        // seconds means about 130 turns of 0.05, whatever the wall clock shows.
        const double until = time.RealNow() + seconds;
        RunUntil([&] { return time.RealNow() >= until; }, 120.0);
    }
    // Finds the first reply with this method name at or after index `from`, or nothing. Callers
    // note replies.size() before a call and pass it here, so an older reply with the same name is
    // not mistaken for the new one.
    std::optional<BaseDataModel> ReplyTo(const std::string& name, std::size_t from = 0) {
        for (std::size_t i = from; i < replies.size(); ++i)
            if (replies[i].Method == name) return replies[i];
        return std::nullopt;
    }
    // Registers this device's guest; the profile once the announcement was accepted.
    std::optional<app::UserProfileModel> Guest() {
        std::optional<app::UserProfileModel> profile;
        bool connected = false;
        online->server->Connect([&] { connected = true; }, [](std::string) {});
        // Registration starts after the connected callback. If that never comes within the limit,
        // the result is empty and the caller's assertion stops the test.
        if (!RunUntil([&] { return connected; })) return std::nullopt;
        RegisterReqModel r;
        r.MobNo = "e2e-device-0001";
        r.UName = "Guest";
        r.PIN = "guest-credential-0123456789abcdef";
        r.DeviceId = "e2e-device-0001";
        r.RegType = app::RegType::GUEST;
        online->rpc->RegisterUser(r, [&](const app::UserProfileModel& p) { profile = p; });
        // The outcome of this wait needs no check of its own: when no profile arrives, the
        // optional is still empty and is returned that way.
        RunUntil([&] { return profile.has_value(); });
        return profile;
    }
};

TEST_F(ClientAgainstServer, EveryCallFamilyAcceptedAndRefused) {
    auto me = Guest();
    ASSERT_TRUE(me);
    ASSERT_TRUE(me->UserId);
    EXPECT_EQ(app::PreferenceManager::GetUserProfile()->UserId, me->UserId);
    const std::string id = *me->UserId;
    auto& rpc = *online->rpc;

    // One row of the table: the method name under which the reply comes back, the call to make,
    // and the status the server is expected to give.
    struct Case {
        const char* name;
        std::function<void()> call;
        bool accepted;
    };
    int profiles = 0, bets = 0, tables = 0, notices = 0, plans = 0, boards = 0, kycs = 0, histories = 0;
    // The 60-character name is what the editprofile case expects to be refused.
    EditProfileReqModel longName{id, std::string(60, 'x'), "91", std::nullopt};
    // The two tables differ in the last value alone, 7 against 2. The server takes 2 to 4 players,
    // so the first is refused and the second accepted.
    CreatePvtTblReqModel badTable{app::Game::LUDO, id, 10, 7};
    CreatePvtTblReqModel goodTable{app::Game::LUDO, id, 10, 2};
    // Just the user and the amount are filled in, and the last case expects a request this
    // incomplete to be refused.
    WithdrawAmountReqModel noMethod;
    noMethod.UserId = id;
    noMethod.Amount = "100";
    const Case cases[] = {
        {"getprofile", [&] { rpc.GetUserData(id, [&](const app::UserProfileModel&) { ++profiles; }); }, true},
        {"editprofile", [&] { rpc.EditProfile(longName); }, false},
        {"getonlinegamebetlist",
         [&] {
             rpc.GetOnlineGameBetlist({id, "FUN_LUDO_ONLINE_CLASSIC_2"}, [&](const auto&) { ++bets; });
         },
         true},
        {"createpvttable", [&] { rpc.CreatePvtTable(badTable, [&](const auto&) { ++tables; }); }, false},
        {"createpvttable", [&] { rpc.CreatePvtTable(goodTable, [&](const auto&) { ++tables; }); }, true},
        {"joinpvttable",
         [&] {
             rpc.JoinPvtTable({id, "not-a-code"}, [](const auto&) {});
         },
         false},
        {"giftlist", [&] { rpc.GetGiftList({}); }, true},
        {"withdrawalrequest",
         [&] {
             rpc.WithdrawGift({{"UserId", id}, {"ID", "1"}});
         },
         false},  // no KYC yet
        {"notice", [&] { rpc.GetNoticeData({}, [&](const NoticeModel&) { ++notices; }); }, true},
        {"shopplanlist",
         [&] {
             rpc.GetShopPlan({{"UserId", id}}, [&](const auto&) { ++plans; });
         },
         true},
        {"getleaderboardlist",
         [&] {
             rpc.GetLeaderboardList(
                 {{"UserId", id}, {"Time", "CurrentMonth"}}, [&](const auto&) { ++boards; }, [](const auto&) {});
         },
         true},
        {"getkycdata", [&] { rpc.GetKycData([&](const KycModel&) { ++kycs; }); }, true},
        {"withdrawallist", [&] { rpc.GetWithdrawHistory([&](const auto&) { ++histories; }); }, true},
        {"withdrawamount", [&] { rpc.WithdrawAmount(noMethod); }, false},
    };
    for (const auto& c : cases) {
        // Taken anew for each row because createpvttable occurs twice. Without it the accepted
        // call would find the earlier refusal and compare the wrong status.
        const std::size_t from = replies.size();
        c.call();
        // This has to be a fatal assertion, since the lines below read the reply without checking
        // that there is one.
        ASSERT_TRUE(RunUntil([&] { return ReplyTo(c.name, from).has_value(); })) << c.name;
        auto reply = ReplyTo(c.name, from);
        EXPECT_EQ(reply->Status, c.accepted) << c.name << ": " << reply->Message.value_or("");
        if (!c.accepted) {
            // A refusal must also reach the user: the message in the reply has to appear among the
            // toasts word for word.
            EXPECT_GT(ui.Count(reply->Message.value_or("")), 0) << c.name;
        }
    }
    // Exactly one per counter shows that an accepted reply ran its callback, and ran it a single
    // time.
    EXPECT_EQ(profiles, 1);
    EXPECT_EQ(bets, 1);
    EXPECT_EQ(tables, 1);  // only the accepted table reached its callback
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(plans, 1);
    EXPECT_EQ(boards, 1);
    EXPECT_EQ(kycs, 1);
    EXPECT_EQ(histories, 1);
    EXPECT_TRUE(app::PreferenceManager::GetGiftList());  // the catalogue was stored
}

// Answers one HTTP request on a loopback port with `body` (a stand-in for the address-echo service).
class OneShotHttp {
public:
    explicit OneShotHttp(std::string body) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // Zero initialisation leaves the port at 0, which asks the system for any free port.
        // Parallel runs therefore do not compete for a fixed number.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // getsockname writes the port that was chosen back into the address. If a step fails, no
        // thread is started, and the destructor copes with that through its joinable check.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 1) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // Listening has already begun, so a client that connects before the thread reaches accept
        // waits in the backlog instead of being turned away. The body is moved into the thread
        // because the constructor's parameter is gone once it returns.
        thread_ = std::thread([this, body = std::move(body)] {
            int c = accept(fd_, nullptr, nullptr);
            // Taken when the destructor shuts the socket down before anyone has connected.
            if (c < 0) return;
            std::string request;
            char buf[1024];
            // TCP may deliver the request in pieces, so reading goes on until the empty line that
            // ends the headers. An error or an early close ends the loop as well.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            [[maybe_unused]] auto w = write(c, reply.data(), reply.size());
            close(c);
        });
    }
    ~OneShotHttp() {
        // The order is essential: shutdown wakes a thread still blocked in accept, and only then
        // can join return. Joining first would hang forever if no request ever came.
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The device report row the server keeps for a user: model, os, width, height ("" when none).
std::string DeviceRow(const pellino::testing::ServerProcess& server, const std::string& userId) {
    sqlite3* db = nullptr;
    std::string row;
    // Opened read-only because the running server owns this database. No row, or any failure on
    // the way, gives an empty string, which lets a caller poll until the report appears.
    if (sqlite3_open_v2(server.Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT model, os, width, height FROM devices WHERE user_id = ?", -1, &st,
                               nullptr) == SQLITE_OK) {
            // SQLITE_TRANSIENT makes SQLite take its own copy of the id.
            sqlite3_bind_text(st, 1, userId.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) {
                auto text = [&](int i) {
                    // A NULL column comes back as a null pointer, which must not be passed to
                    // std::string. Numeric columns are converted to text by SQLite.
                    auto* t = sqlite3_column_text(st, i);
                    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
                };
                // Gives for example "Test Model 7|Linux|720x1280" when the os column holds just
                // "Linux".
                row = text(0) + "|" + text(1) + "|" + text(2) + "x" + text(3);
            }
        }
        // The statement is finalised before the close, which would otherwise report the database
        // as busy. Finalising a null statement, as after a failed prepare, does nothing.
        sqlite3_finalize(st);
    }
    // Needed after a failed open too, since SQLite usually hands back a handle even then.
    sqlite3_close(db);
    return row;
}

TEST_F(ClientAgainstServer, RegistrationReportsTheDeviceAndAnnouncesThePublicAddress) {
    // The leading space and the line end are deliberate: the address expected below has neither,
    // so the client has to trim the answer.
    OneShotHttp echo(" 198.51.100.23\n");
    Recreate(echo.Url());
    ASSERT_TRUE(online->deviceManager);
    // The address is awaited before the guest connects, so it is known by the time the client
    // announces itself.
    ASSERT_TRUE(RunUntil([&] { return online->deviceManager->IpAddress().has_value(); }));
    EXPECT_EQ(*online->deviceManager->IpAddress(), "198.51.100.23");

    auto me = Guest();
    ASSERT_TRUE(me);
    std::string row;
    // The report may be stored later than the registration reply arrives, so the database is read
    // again on every turn. The assignment inside the condition keeps the row that ended the wait.
    ASSERT_TRUE(RunUntil([&] { return !(row = DeviceRow(server, *me->UserId)).empty(); })) << "no device report";
    EXPECT_EQ(row.substr(0, row.find('|')), "Test Model 7");
    // Checks just the start of the os field, because what follows it depends on the machine.
    EXPECT_NE(row.find("|Linux"), std::string::npos) << row;
    EXPECT_EQ(row.substr(row.rfind('|') + 1), "720x1280");
}

TEST_F(ClientAgainstServer, RefusedLoginReachesTheFailureCallback) {
    bool connected = false;
    online->server->Connect([&] { connected = true; }, [](std::string) {});
    ASSERT_TRUE(RunUntil([&] { return connected; }));
    bool failed = false, ok = false;
    app::LoginReqModel login;
    login.MobNo = "9000000001";
    login.Pin = "wrong-pin-1";
    online->rpc->LoginUser(
        login, [&](const app::UserProfileModel&) { ok = true; }, [&] { failed = true; });
    // Waiting for either callback makes a wrongly accepted login fail at once instead of running
    // into the time limit.
    ASSERT_TRUE(RunUntil([&] { return failed || ok; }));
    EXPECT_TRUE(failed);
    auto reply = ReplyTo("loginuser");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->Status);
    // A reply without a message falls back to "?", which is not expected among the toasts, so the
    // count would be 0 and the check would fail.
    EXPECT_EQ(ui.Count(reply->Message.value_or("?")), 1);
}

TEST_F(ClientAgainstServer, MobileAccountFromOtpToLoginAndPinChange) {
    bool connected = false;
    online->server->Connect([&] { connected = true; }, [](std::string) {});
    ASSERT_TRUE(RunUntil([&] { return connected; }));
    auto& rpc = *online->rpc;
    const std::string mobile = "9876500001", pin = "first1pin", next = "second2pin";

    std::optional<OtpResModel> otp;
    OtpReqModel otpReq{mobile, "Asha", pin, "", "", "", app::RegType::MOBILE};
    rpc.GetOtp(otpReq, [&](const OtpResModel& r) { otp = r; });
    ASSERT_TRUE(RunUntil([&] { return otp.has_value(); }));
    // The one-time code is taken from the server process, and only after the OTP reply, when it
    // has been issued.
    const std::string code = server.LastCode(mobile);
    ASSERT_FALSE(code.empty());

    std::optional<app::UserProfileModel> registered;
    RegisterReqModel reg;
    reg.MobNo = mobile;
    reg.UName = "Asha";
    reg.PIN = pin;
    reg.Otp = code;
    reg.DeviceId = "e2e-device-0001";
    reg.RegType = app::RegType::MOBILE;
    rpc.RegisterUser(reg, [&](const app::UserProfileModel& p) { registered = p; });
    ASSERT_TRUE(RunUntil([&] { return registered.has_value(); }));
    EXPECT_EQ(registered->UName, "Asha");

    // A fresh login with the PIN: the callback after the announcement, then the running game.
    std::optional<app::UserProfileModel> loggedIn;
    app::LoginReqModel login;
    login.MobNo = mobile;
    login.Pin = pin;
    const std::size_t from = replies.size();
    rpc.LoginUser(
        login, [&](const app::UserProfileModel& p) { loggedIn = p; }, [] {});
    // Two things are awaited because the running-game reply is a separate message from the login.
    // Starting at `from` leaves out replies that came with the registration.
    ASSERT_TRUE(RunUntil([&] { return loggedIn.has_value() && ReplyTo("currentgame", from).has_value(); }));
    EXPECT_EQ(loggedIn->UserId, registered->UserId);
    EXPECT_NE(app::PreferenceManager::GetUserProfile()->Pin, pin);  // the server never sends the PIN back

    // A PIN change is refused with the wrong current PIN and accepted with the right one; the
    // remembered login follows the accepted change.
    app::LoginReqModel remembered;
    remembered.MobNo = mobile;
    remembered.Pin = pin;
    app::PreferenceManager::SaveLoginCred(remembered);
    int changed = 0;
    const std::size_t before = replies.size();
    // The wrong PIN has to be tried first, while `pin` is still the current one that the accepted
    // change below relies on.
    rpc.ChangePassword({*registered->UserId, "wrong9pin", next}, [&](const ChangePinResModel&) { ++changed; });
    ASSERT_TRUE(RunUntil([&] { return ReplyTo("pinchange", before).has_value(); }));
    EXPECT_FALSE(ReplyTo("pinchange", before)->Status);
    rpc.ChangePassword({*registered->UserId, pin, next}, [&](const ChangePinResModel&) { ++changed; });
    ASSERT_TRUE(RunUntil([&] { return changed == 1; }));
    EXPECT_EQ(app::PreferenceManager::GetLoginCred()->MobNo, mobile);
}

TEST_F(ClientAgainstServer, WebCallsReachTheControlPanelAndTheUploadAddress) {
    auto me = Guest();
    ASSERT_TRUE(me);
    auto& rpc = *online->rpc;
    rpc.GetContactUsData();
    // This call takes no callback, so its effect is watched in the stored preferences.
    ASSERT_TRUE(RunUntil([] { return app::PreferenceManager::GetContactUsData().BaseUrl.has_value(); }));

    // The start-up check stores the scale ratio and tells its listeners.
    int ratioNotes = 0;
    // Subscribed before the check is started so that the notification cannot be missed.
    auto ratioToken = RpcController::OnGetScaleRatio.Subscribe([&] { ++ratioNotes; });
    std::optional<MaintenanceUpdateModel> maintenance;
    bool checked = false;
    rpc.CheckForMaintenanceAndUpdateApi(
        [&](const RpcResponseModel& r, const std::optional<MaintenanceUpdateModel>& m) {
            checked = r.Status;
            maintenance = m;
        },
        [](const std::string& e) { ADD_FAILURE() << e; });
    ASSERT_TRUE(RunUntil([&] { return checked; }));
    ASSERT_TRUE(maintenance);
    EXPECT_EQ(ratioNotes, 1);
    EXPECT_FLOAT_EQ(app::PreferenceManager::GetScaleRatio(), maintenance->ScaleRatio);
    // The event is static and outlives the test. Left subscribed, the listener would later write
    // to a counter that no longer exists.
    RpcController::OnGetScaleRatio.Unsubscribe(ratioToken);

    // A picture upload: the stored profile follows before the listeners hear of it.
    const std::string png =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    std::string pictureUrl, storedAtEvent;
    auto picToken = rpc.EventDelegateProfilePicUpdated.Subscribe([&](const std::string& url) {
        pictureUrl = url;
        // The stored picture is read inside the event. Read after the wait, it would match even if
        // the profile had been updated too late for the listeners.
        storedAtEvent = app::PreferenceManager::GetUserProfile()->PPic.value_or("");
    });
    rpc.UploadMediaApi({png, std::nullopt, me->UserId});
    ASSERT_TRUE(RunUntil([&] { return !pictureUrl.empty(); }));
    EXPECT_EQ(storedAtEvent, pictureUrl);
    rpc.EventDelegateProfilePicUpdated.Unsubscribe(picToken);

    // Documents for this user reach the server; documents naming another user are refused.
    std::optional<std::string> failure;
    bool sent = false;
    KycModel docs{me->UserId, "Asha Rao", "12 Lake Road", png, png, png, std::nullopt};
    rpc.KycApi([&](const std::optional<KycModel>&) { sent = true; }, [&](const std::string& e) { failure = e; }, docs);
    ASSERT_TRUE(RunUntil([&] { return sent || failure; }));
    EXPECT_TRUE(sent) << failure.value_or("");
    // Cleared so that the wait for the second upload cannot end on a message left by the first.
    failure.reset();
    // A copy that differs in the user id alone, so the refusal can be put down to that and not to
    // the documents.
    KycModel forged = docs;
    forged.UserId = "999999";
    rpc.KycApi([&](const std::optional<KycModel>&) { ADD_FAILURE() << "forged upload accepted"; },
               [&](const std::string& e) { failure = e; }, forged);
    ASSERT_TRUE(RunUntil([&] { return failure.has_value(); }));
}

TEST_F(ClientAgainstServer, RestartedServerIsReachedAgainAndWaitingCallsAreMerged) {
    ASSERT_TRUE(Guest());
    int reconnected = 0;
    auto token = SignalRConnection::ReconnectedToServer.Subscribe([&] { ++reconnected; });

    server.Stop();
    // The client must have noticed the loss before the calls are made; otherwise the first one
    // could still be sent on the dying connection instead of being queued.
    ASSERT_TRUE(RunUntil([&] { return online->server->GetConnectionState() != ConnectionState::Connected; }));
    const std::size_t from = replies.size();
    online->rpc->GetGiftList({});
    online->rpc->GetGiftList({});
    // Two identical requests leave one entry in the queue.
    EXPECT_EQ(online->rpc->RpcRequestsList().size(), 1u);
    RunVirtual(1.0);  // attempts fail while the server is away

    // With the network down nothing is tried; once it is back the close-reconnect timer runs.
    reachable = false;
    ASSERT_TRUE(server.Restart()) << server.Error();
    // The client's own resume is refused by the new process: the connection closes.
    ASSERT_TRUE(RunUntil([&] { return online->server->GetConnectionState() == ConnectionState::Closed; }, 30.0));
    RunVirtual(6.5);  // more than the 1 s + 5 s schedule of runs
    EXPECT_EQ(online->server->GetConnectionState(), ConnectionState::Closed);
    EXPECT_EQ(reconnected, 0);
    reachable = true;
    // The close-reconnect timer opens a new connection.
    ASSERT_TRUE(RunUntil([&] { return reconnected > 0; }, 30.0));
    // The user is told once, however many attempts failed in between.
    EXPECT_EQ(ui.Count("Disconnected from server!"), 1);
    EXPECT_EQ(online->server->GetConnectionState(), ConnectionState::Connected);
    ASSERT_TRUE(RunUntil([&] { return ReplyTo("giftlist", from).has_value(); }));
    // A later call is answered after everything sent before it: a second gift request, had it
    // gone out, would have been answered by then.
    online->rpc->GetNoticeData({}, [](const NoticeModel&) {});
    ASSERT_TRUE(RunUntil([&] { return ReplyTo("notice", from).has_value(); }));
    int giftReplies = 0;
    // Counts from the index noted before the two gift requests, so a reply to the merged request
    // is counted and earlier ones are not.
    for (std::size_t i = from; i < replies.size(); ++i) giftReplies += replies[i].Method == "giftlist";
    EXPECT_EQ(giftReplies, 1);
    EXPECT_TRUE(online->rpc->RpcRequestsList().empty());
    SignalRConnection::ReconnectedToServer.Unsubscribe(token);
}

// Runs `pellino rpc` with the server's address and key in the environment.
struct Run {
    // Remains -1 when the command could not be started, which keeps that apart from the exit codes
    // 0, 1 and 2 the tests expect.
    int status = -1;
    std::string out;
};
// The arguments are pasted into a shell command as they are, so a caller has to quote JSON itself.
// An empty address means that of the given server.
Run PellinoRpc(const pellino::testing::ServerProcess& server, const std::string& dataDir, const std::string& args,
               const std::string& address = "") {
    // The configuration path points at nothing, so the settings come from the environment given
    // here and not from a file on the machine. Error output is discarded, which leaves just the
    // printed reply to parse.
    std::string cmd = "env PELLINO_CONFIG=/nonexistent PELLINO_ROOM_SERVER=http://" +
                      (address.empty() ? server.Address() : address) +
                      " PELLINO_ALLOW_PLAIN_HTTP=1 PELLINO_PAYLOAD_KEY=" + pellino::testing::ServerProcess::Key + " " +
                      PELLINO_CLIENT_BINARY + " rpc --data-dir " + dataDir + " --timeout 15 " + args + " 2>/dev/null";
    Run r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    // pclose waits for the command and returns a wait status, not the exit code. On Linux an exit
    // with 1 arrives as 256, and the macros turn it back into 1.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST_F(ClientAgainstServer, RpcCommandPrintsTheReplyAndExitsByItsStatus) {
    // Shared by the runs below, since the login remembered by the first has to be found by the
    // later ones.
    TempDir data;
    auto guest = PellinoRpc(server, data.Path(), "--guest getprofile");
    EXPECT_EQ(guest.status, 0) << guest.out;
    auto env = app::ParseRecord<BaseDataModel>(guest.out);
    ASSERT_TRUE(env) << guest.out;
    EXPECT_EQ(env->Method, "getprofile");
    EXPECT_TRUE(env->Status);
    // The output is nested: the outer record carries the method and status, and its Data is a
    // record of its own that needs a second parse.
    auto profile = app::ParseRecord<app::UserProfileModel>(env->Data);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->UserId);

    // The remembered login of the guest registration serves the next runs; the record's missing
    // UserId is the logged-in user's; a refused call exits 1 with the server's message.
    auto table = PellinoRpc(server, data.Path(), R"(createpvttable '{"Game":"LUDO","BetAmount":10,"Players":2}')");
    EXPECT_EQ(table.status, 0) << table.out;
    auto again = PellinoRpc(server, data.Path(), R"(createpvttable '{"Game":"LUDO","BetAmount":10,"Players":9}')");
    EXPECT_EQ(again.status, 1) << again.out;
    auto refusedTable = app::ParseRecord<BaseDataModel>(again.out);
    ASSERT_TRUE(refusedTable) << again.out;
    EXPECT_FALSE(refusedTable->Status);
    EXPECT_EQ(refusedTable->Message, "Please choose 2 to 4 players");

    // This directory already holds the guest's login, so exit 1 also shows that the login named on
    // the command line is used in preference to it.
    auto refused = PellinoRpc(server, data.Path(), "--login 9000000002 wrong-pin-2 getprofile");
    EXPECT_EQ(refused.status, 1) << refused.out;

    TempDir other;
    // Nothing is expected to listen on port 1. Exit code 2 tells a server that was not reached
    // from a call that was refused, which gives 1, and nothing is printed because there was no
    // reply. The fresh directory keeps the earlier login out of this run.
    auto nowhere = PellinoRpc(server, other.Path(), "--guest getprofile", "127.0.0.1:1");
    EXPECT_EQ(nowhere.status, 2) << nowhere.out;
    EXPECT_TRUE(nowhere.out.empty());
}

}  // namespace
