/*
 * Drives registration, login, PIN change and PIN recovery through the hub's calls and checks the
 * replies, the stored rows and the log. One-time codes are read with LastCode, and time passes
 * only when a test moves now, so expiry and waiting need no sleeping. Tests open further
 * connections to act as other clients, while the accounts stay shared through the store. Failed
 * attempts add up within a test, so the number and order of calls matter.
 */
#include "HubFixture.h"

#include <sstream>

using namespace pellino::server;
using namespace pellino::server::test;

namespace {
struct Accounts : HubFixture {
    // The pin argument can carry the password, a remembered device id, a temporary code or a login
    // token, so this one helper covers each way of logging in.
    Json Login(const std::string& conn, const std::string& id, const std::string& pin, const std::string& device = "device-1") {
        return Call(conn, "loginuser", {{"MobNo", id}, {"Email", nullptr}, {"Pin", pin}, {"DeviceId", device}, {"DeviceToken", ""}});
    }
};
}  // namespace

// Each refused attempt comes before the successful one, so the row count in between can show that
// a refusal creates no user.
TEST_F(Accounts, RegistrationNeedsAValidUnexpiredOtpAndKeepsOnlyAHash) {
    Open("c1");
    Json otp = {{"MobNo", "9876543210"}, {"UName", "Asha"}, {"PIN", "secret123"}, {"RegType", "MOBILE"}};
    Json r = Call("c1", "getotp", otp);
    ASSERT_TRUE(r["Status"].get<bool>()) << r.dump();
    EXPECT_EQ(r["Data"]["Otp"], "");  // the code only goes to the outbox
    std::string code = LastCode("9876543210");
    ASSERT_EQ(code.size(), 4u);

    // The wrong code must differ from the real one. If the real one happens to be 0000, 1111 is
    // sent instead.
    Json reg = {{"MobNo", "9876543210"}, {"UName", "Asha"}, {"PIN", "secret123"}, {"Otp", code == "0000" ? "1111" : "0000"},
                {"DeviceId", "device-1"}, {"RegType", "MOBILE"}};
    EXPECT_FALSE(Call("c1", "registeruser", reg)["Status"].get<bool>());  // wrong code
    // The code is now exactly OtpTtl seconds old, and that already counts as expired.
    now += settings.OtpTtl;
    reg["Otp"] = code;
    EXPECT_FALSE(Call("c1", "registeruser", reg)["Status"].get<bool>());  // expired
    EXPECT_EQ(Rows("users"), 0);

    now += 1000;  // past the request throttle
    std::string id = RegisterMobile("c1", "9876543210");
    Json profile = Call("c1", "getprofile", {{"UserId", id}})["Data"];
    EXPECT_EQ(profile["Pin"], "********");  // not all digits, like the real one
    EXPECT_EQ(profile["Coins"], 100.0);
    EXPECT_EQ(profile["FunCoins"], 5000.0);
    EXPECT_EQ(profile["userType"], "Registered");
    // Reads the column itself, because the profile reply shows only the mask.
    auto& st = store->Database().Prepare("SELECT pin_hash FROM users");
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.Text(0).find("secret123"), std::string::npos);
    // Ends the read. A statement left on a row would keep its read transaction open.
    st.Reset();

    // The same number again is refused at the OTP step already.
    EXPECT_FALSE(Call("c1", "getotp", otp)["Status"].get<bool>());
}

// Each row has one bad field and two good ones: a number that is too short, an empty name, a PIN
// of letters only, a PIN of digits only, an incomplete mail address, and a mixed PIN of just six
// characters.
TEST_F(Accounts, RegistrationRefusesBadInput) {
    Open("c1");
    struct Case {
        const char* mob;
        const char* name;
        const char* pin;
    } cases[] = {{"98765", "Asha", "secret123"},        {"9876543210", "", "secret123"}, {"9876543210", "Asha", "lettersonly"},
                 {"9876543210", "Asha", "12345678"},    {"a@b", "Asha", "secret123"},    {"9876543210", "Asha", "short1"}};
    for (const auto& c : cases) {
        Json r = Call("c1", "getotp", {{"MobNo", c.mob}, {"UName", c.name}, {"PIN", c.pin}, {"RegType", "MOBILE"}});
        EXPECT_FALSE(r["Status"].get<bool>()) << c.mob << " " << c.name << " " << c.pin;
    }
    // A refused request must be stopped before a code is queued, so the outbox is still empty
    // after all six.
    EXPECT_TRUE(store->Outbox(10).empty());
}

TEST_F(Accounts, LoginByPinOrByTheRegisteringDeviceOnly) {
    Open("c1");
    std::string id = RegisterMobile("c1", "9876543210", "secret123", "device-1");
    Open("c2");
    // With the right PIN the device plays no part, so device-9 gets in although device-1
    // registered.
    Json ok = Login("c2", "9876543210", "secret123", "device-9");
    ASSERT_TRUE(ok["Status"].get<bool>());
    EXPECT_EQ(ok["Data"]["UserId"], id);
    // What the client remembers after registering: the number and its device id.
    Open("c3");
    EXPECT_TRUE(Login("c3", "9876543210", "device-1", "device-1")["Status"].get<bool>());
    Open("c4");
    // The same remembered value sent from another device is refused: the device id counts as a PIN
    // only when it is also the DeviceId of the login.
    EXPECT_FALSE(Login("c4", "9876543210", "device-1", "device-2")["Status"].get<bool>());
    EXPECT_FALSE(Login("c4", "9876543210", "wrong", "device-2")["Status"].get<bool>());
    EXPECT_FALSE(Login("c4", "0000000000", "secret123")["Status"].get<bool>());
    // An unknown number and a wrong PIN give the same message, so a caller can't learn which
    // numbers have accounts. This is the third failure on the known number. In the slowdown test
    // below the wait message comes on the fourth attempt.
    EXPECT_EQ(Login("c4", "0000000000", "secret123")["Message"], Login("c4", "9876543210", "nope")["Message"]);
}

TEST_F(Accounts, RepeatedFailedLoginsAreSlowedDown) {
    Open("c1");
    RegisterMobile("c1", "9876543210");
    // The third argument is the client's address, which has a failure count of its own beside the
    // one of the account.
    Open("c2", "", "10.0.0.7");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Login("c2", "9876543210", "wrong123")["Status"].get<bool>());
    // The fourth attempt is refused before the PIN can help, and the message must tell the user to
    // wait.
    Json r = Login("c2", "9876543210", "secret123");
    EXPECT_FALSE(r["Status"].get<bool>());  // even the right PIN waits
    EXPECT_NE(r["Message"].get<std::string>().find("try again"), std::string::npos);
    // After three failures the wait is at most 2 seconds, so the same login then succeeds.
    now += 2;
    EXPECT_TRUE(Login("c2", "9876543210", "secret123")["Status"].get<bool>());

    // One address trying many accounts is slowed down too, later than one account is.
    Open("c3", "", "10.0.0.8");
    // Twenty different numbers, 9000000010 to 9000000029, fail once each. No single account
    // reaches its limit, so what blocks the next login is the count of the address.
    for (int i = 0; i < 20; ++i) Login("c3", "90000000" + std::to_string(10 + i), "guess1234");
    EXPECT_FALSE(Login("c3", "9876543210", "secret123")["Status"].get<bool>());
    Open("c4", "", "10.0.0.9");
    // The same account gets in from another address, so the block on one address does not lock the
    // account for others.
    EXPECT_TRUE(Login("c4", "9876543210", "secret123")["Status"].get<bool>());
}

// A guest has no phone number: the device id serves as login name and PIN alike.
TEST_F(Accounts, GuestsComeBackToTheirAccountFromTheSameDevice) {
    Open("c1");
    Json reg = {{"MobNo", "dev-abc"}, {"UName", "Guest"}, {"PIN", "dev-abc"}, {"DeviceId", "dev-abc"}, {"RegType", "GUEST"}};
    Json first = Call("c1", "registeruser", reg);
    ASSERT_TRUE(first["Status"].get<bool>()) << first.dump();
    Open("c2");
    // Repeating the registration acts as a login. It returns the first UserId and adds no row.
    Json again = Call("c2", "registeruser", reg);
    ASSERT_TRUE(again["Status"].get<bool>());
    EXPECT_EQ(again["Data"]["UserId"], first["Data"]["UserId"]);
    EXPECT_EQ(Rows("users"), 1);
    Open("c3");
    // MobNo still names the first guest, but PIN and device are different, so knowing the name
    // alone does not open the account.
    reg["PIN"] = "dev-other";
    reg["DeviceId"] = "dev-other";
    EXPECT_FALSE(Call("c3", "registeruser", reg)["Status"].get<bool>());
    // The remembered login works: reply's MobNo with the device id.
    EXPECT_TRUE(Login("c3", first["Data"]["MobNo"], "dev-abc", "dev-abc")["Status"].get<bool>());
}

TEST_F(Accounts, PinChangeSendsALoginTokenNotThePassword) {
    Open("c1");
    std::string id = RegisterMobile("c1", "9876543210");
    // Both refused changes, a wrong current PIN and a weak new one, must leave the old PIN in
    // force, or the change after them would fail.
    EXPECT_FALSE(Call("c1", "pinchange", {{"UserId", id}, {"CurrentPin", "wrong123"}, {"NewPin", "newpass99"}})["Status"].get<bool>());
    EXPECT_FALSE(Call("c1", "pinchange", {{"UserId", id}, {"CurrentPin", "secret123"}, {"NewPin", "weak"}})["Status"].get<bool>());
    Json r = Call("c1", "pinchange", {{"UserId", id}, {"CurrentPin", "secret123"}, {"NewPin", "newpass99"}});
    ASSERT_TRUE(r["Status"].get<bool>()) << r.dump();
    // The Pin member of the reply holds a token in place of the new password. The client can send
    // it as the PIN of a later login, which the last check does.
    std::string token = r["Data"]["Pin"];
    EXPECT_NE(token, "newpass99");
    EXPECT_EQ(r["Data"]["MobNo"], "9876543210");
    Open("c2");
    EXPECT_FALSE(Login("c2", "9876543210", "secret123")["Status"].get<bool>());
    EXPECT_TRUE(Login("c2", "9876543210", "newpass99")["Status"].get<bool>());
    EXPECT_TRUE(Login("c2", "9876543210", token)["Status"].get<bool>());
}

TEST_F(Accounts, ForgottenPinGivesATemporaryPasswordThatForcesAChange) {
    Open("c1");
    std::string id = RegisterMobile("c1", "9876543210");
    // The number without an account is asked first and its message kept, to be compared with the
    // one for a real account.
    Json unknown = Call("c1", "retrievepin", {{"MobNo", "1111111111"}});
    Json known = Call("c1", "retrievepin", {{"MobNo", "9876543210"}});
    EXPECT_TRUE(known["Status"].get<bool>());
    EXPECT_EQ(unknown["Message"], known["Message"]);  // nothing told about who exists
    std::string temporary = LastCode("9876543210");
    ASSERT_EQ(temporary.size(), 6u);
    Open("c2");
    Json r = Login("c2", "9876543210", temporary);
    ASSERT_TRUE(r["Status"].get<bool>());
    EXPECT_EQ(r["Data"]["Pin"], "000000");  // all digits: the lobby asks for a new one
    EXPECT_TRUE(Login("c2", "9876543210", "secret123")["Status"].get<bool>());  // the old one still works
    // The temporary code is accepted as the current PIN, and a successful change ends it, as the
    // next login shows.
    EXPECT_TRUE(Call("c2", "pinchange", {{"UserId", id}, {"CurrentPin", temporary}, {"NewPin", "fresh1234"}})["Status"].get<bool>());
    EXPECT_FALSE(Login("c2", "9876543210", temporary)["Status"].get<bool>());
    now += settings.TemporaryPinTtl + 4000;
    Call("c2", "retrievepin", {{"MobNo", "9876543210"}});
    std::string later = LastCode("9876543210");
    // The second code is now exactly TemporaryPinTtl seconds old, which already counts as expired.
    now += settings.TemporaryPinTtl;
    EXPECT_FALSE(Login("c2", "9876543210", later)["Status"].get<bool>());  // expired
}

TEST_F(Accounts, OtpRequestsAreSlowedDown) {
    Open("c1");
    Json otp = {{"MobNo", "9876543210"}, {"UName", "Asha"}, {"PIN", "secret123"}, {"RegType", "MOBILE"}};
    // Here successful requests count as well, because each one sends a message. Three pass and the
    // fourth is refused.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Call("c1", "getotp", otp)["Status"].get<bool>());
    EXPECT_FALSE(Call("c1", "getotp", otp)["Status"].get<bool>());
    // The refused request queued nothing, so three messages remain.
    EXPECT_EQ(store->Outbox(10).size(), 3u);
    now += 30;
    EXPECT_TRUE(Call("c1", "getotp", otp)["Status"].get<bool>());
}

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

// Swaps the default logger for one that writes into a string, runs calls that carry secrets, then
// searches the text. No ASSERT stands between the swap and its undoing, as an early return would
// leave the captured logger installed.
TEST_F(Accounts, PasswordsNeverReachTheLog) {
    std::ostringstream log;
    auto previous = spdlog::default_logger();
    auto capture = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
    // The trace level lets the most detailed messages through, so a secret in a debug line is
    // found too.
    capture->set_level(spdlog::level::trace);
    spdlog::set_default_logger(capture);
    Open("c1");
    std::string id = RegisterMobile("c1", "9876543210", "secret123");
    Login("c1", "9876543210", "wrong-pin-77");
    Login("c1", "9876543210", "secret123");
    Call("c1", "retrievepin", {{"MobNo", "9876543210"}});
    std::string temporary = LastCode("9876543210");
    Call("c1", "pinchange", {{"UserId", id}, {"CurrentPin", "secret123"}, {"NewPin", "newpass99"}});
    // The default logger is global and the sink refers to the local stream, so the old logger must
    // be back before the stream is destroyed.
    spdlog::set_default_logger(previous);
    std::string text = log.str();
    // An empty log would pass every search below, so this shows that the capture worked.
    EXPECT_FALSE(text.empty());
    for (const std::string& secret : {std::string("secret123"), std::string("wrong-pin-77"), std::string("newpass99"), temporary})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}
