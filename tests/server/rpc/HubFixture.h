/*
 * Sets up the hub with its store, rooms, sessions and RPC service for tests, with a database file
 * in a temporary directory. A test opens a connection, sends calls over it and reads the replies
 * from the captured output; nothing goes over a network. The services read the time from one
 * number that the test changes by hand. Registration takes the same two calls a client makes, with
 * the code picked from the store's outbox.
 */
#pragma once

#include <gtest/gtest.h>

#include <regex>

#include "rpc/EventHub.h"
#include "store/SqliteStore.h"
#include "support/TempDir.h"

namespace pellino::server::test {

// A capturing stand-in for the SignalR server: every message sent to a client, in order.
struct CapturedOut : Outbound {
    struct Message {
        std::string Connection, Method;
        Json Body;
    };
    std::vector<Message> Sent;
    // Parsing throws when the text is not JSON, so a malformed outgoing message fails the test at
    // the point where it is sent.
    void Send(const std::string& connection, const std::string& method, const std::string& json) override {
        Sent.push_back({connection, method, Json::parse(json)});
    }
    // Returns copies, so a result stays valid when later sends make Sent grow.
    std::vector<Message> To(const std::string& connection) const {
        std::vector<Message> out;
        for (const auto& m : Sent)
            if (m.Connection == connection) out.push_back(m);
        return out;
    }
};

// The whole hub on a real SQLite file with a settable clock.
struct HubFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the directory outlives the store whose file is in
    // it, and the store outlives the services that refer to it. Keep this order when adding
    // members.
    TempDir dir;
    std::unique_ptr<SqliteStore> store;
    std::int64_t now = 1766534400;  // 2025-12-24 00:00 UTC
    ServerSettings settings;
    int ids = 0;
    RoomManager rooms{[this] { return "room-id-" + std::to_string(++ids); }};
    std::unique_ptr<Sessions> sessions;
    CapturedOut out;
    std::unique_ptr<RpcService> rpc;
    std::unique_ptr<EventHub> hub;

    // The order follows the references: sessions and rpc need the open store, and the hub needs
    // both of them.
    void SetUp() override {
        std::string error;
        store = SqliteStore::Open(dir.File("db.sqlite"), error);
        ASSERT_TRUE(store) << error;
        settings.PinIterations = 10;  // fast tests; production uses the configured count
        settings.WelcomeCoins = 100;
        settings.WelcomeFunCoins = 5000;
        // Ends in a slash because paths are appended directly, as with "rules/" below.
        settings.PublicUrl = "http://127.0.0.1:9/";
        Json contact = {{"Email", "help@pellino.test"}, {"Facebook", ""}, {"Twitter", ""}, {"Instagram", ""}, {"SupportContact", ""},
                        {"TermsUrl", ""}, {"PrivacyPolicyUrl", ""}, {"BaseUrl", settings.PublicUrl},
                        {"GameRuleUrl", settings.PublicUrl + "rules/"}, {"IsAddCoinVisible", true}, {"Website", ""},
                        {"ShareLink", ""}, {"BrandName", "Pellino"}};
        contact["WithdrawalCharges"] = Json::parse(R"([{"Charge":2,"WType":"WALLET","CType":"PERCENT","Gst":18},
            {"Charge":5,"WType":"UPI","CType":"FIXED","Gst":18},{"Charge":1.5,"WType":"BANK","CType":"PERCENT","Gst":18}])");
        store->SetSetting("contact", contact.dump());
        sessions = std::make_unique<Sessions>(*store, [this] { return now; });
        rpc = std::make_unique<RpcService>(*store, rooms, settings, [this] { return now; });
        hub = std::make_unique<EventHub>(*store, rooms, *sessions, *rpc, out, [this] { return now; });
    }

    // Without a session argument each connection gets one of its own, "s-" plus its name. Passing
    // the session of an earlier connection plays a client that reconnects.
    void Open(const std::string& conn, const std::string& session = "", const std::string& address = "127.0.0.1") {
        hub->Connected(conn, session.empty() ? "s-" + conn : session, address);
    }

    // Sends a call and returns the reply envelope it produced.
    Json Call(const std::string& conn, const std::string& method, const Json& data, int actionCode = 0) {
        Json env;
        env["Type"] = "RPC";
        env["RoomId"] = nullptr;
        env["LobbyId"] = nullptr;
        env["Method"] = method;
        env["Message"] = nullptr;
        env["Data"] = data;
        env["Status"] = false;
        env["ActionCode"] = actionCode;
        // The call must produce exactly one message, counted over the connections together. If it
        // does not, a null Json comes back, so that an older reply is never taken for this one. A
        // call that also pushes a message to another client cannot be sent through here.
        std::size_t before = out.Sent.size();
        hub->OnRequestEvent(conn, env.dump());
        EXPECT_EQ(out.Sent.size(), before + 1) << method;
        if (out.Sent.size() != before + 1) return Json();
        EXPECT_EQ(out.Sent.back().Method, "EventResponse");
        return out.Sent.back().Body;
    }

    // The last code the outbox holds for a target.
    std::string LastCode(const std::string& target) {
        // Takes the first entry for the target that holds a code, so the outbox has to list the
        // newest first. Entries without a code are passed over, and no match gives an empty
        // string.
        for (const auto& m : store->Outbox(50))
            if (m.Target == target) {
                std::smatch match;
                // Finds the first run of digits and takes four to six of them: "code 12345" gives
                // "12345", while a run of eight would give its first six.
                if (std::regex_search(m.Text, match, std::regex("([0-9]{4,6})"))) return match[1];
            }
        return {};
    }

    // Registers a mobile account through getotp and registeruser on conn; returns its id.
    std::string RegisterMobile(const std::string& conn, const std::string& mob, const std::string& pin = "secret123",
                               const std::string& device = "device-1") {
        Json otp = {{"MobNo", mob}, {"UName", "Asha"}, {"PIN", pin}, {"AgentCode", ""}, {"ReferralCode", ""}, {"Email", nullptr},
                    {"RegType", "MOBILE"}};
        // getotp must come before registeruser: it puts the code into the outbox, where LastCode
        // finds it for the second call.
        EXPECT_TRUE(Call(conn, "getotp", otp)["Status"].get<bool>());
        Json reg = {{"MobNo", mob}, {"UName", "Asha"}, {"PIN", pin}, {"Otp", LastCode(mob)}, {"DeviceId", device},
                    {"DeviceToken", ""}, {"AgentCode", ""}, {"ReferralCode", ""}, {"Email", nullptr}, {"RegType", "MOBILE"}};
        Json r = Call(conn, "registeruser", reg);
        EXPECT_TRUE(r["Status"].get<bool>()) << r.dump();
        // The id comes back as text, as clients send it; the store's methods want it through
        // std::stoll. Registration has also logged in the session behind conn.
        return r["Data"]["UserId"].get<std::string>();
    }

    // The table name is joined into the SQL because a table cannot be bound as a parameter, so
    // pass only fixed names.
    std::int64_t Rows(const std::string& table) {
        auto& st = store->Database().Prepare("SELECT COUNT(*) FROM " + table);
        // COUNT(*) gives one row even for an empty table, so the step needs no check. The value is
        // read before Reset, which ends access to the row.
        st.Next();
        auto n = st.Int(0);
        st.Reset();
        return n;
    }
};

}  // namespace pellino::server::test
