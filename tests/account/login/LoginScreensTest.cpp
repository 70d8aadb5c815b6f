// The login scene as a person uses it, against a real pellino-server on loopback: every form is
// filled by typing and tapping, toasts are read off the screen, and the hand-off to the lobby is
// checked in the preferences the next scenes read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/login/ChangePasswordDialogController.h"
#include "account/login/OtpVerificationDialogController.h"
#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/InfoDialogController.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "app/dialogs/ExitGameDialogController.h"
#include "e2e/rpc/ServerProcess.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"
#include "platform/http/Url.h"
#include "support/ClientDriver.h"
#include "support/TestSignInBrowser.h"

using namespace pellino;
using pellino::testing::ClientDriver;
using pellino::testing::ServerProcess;
using pellino::testing::TestSignInBrowser;

namespace {

// Shared by the registration and change-password tests, which expect the same text. The leading
// asterisk is part of what is compared, and the text also selects the row that takes a screenshot.
const std::string kPasswordMessage = "*The password must contain both digits and letters with 8 to 14 characters.";

// With PELLINO_SCREENSHOT_DIR set, the screens are written there as PNG files on the way.
void Shot(ClientDriver& d, const std::string& name) {
    // An unset variable and an empty one both mean no screenshots.
    const char* dir = std::getenv("PELLINO_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') return;
    // A failed write is reported without ending the calling test, since the picture is only a
    // by-product.
    EXPECT_TRUE(d.Screenshot(std::string(dir) + "/" + name + ".png")) << name;
}

// One server process serves the whole suite while each test creates its own ClientDriver. Accounts
// made by one test therefore remain known to the server during the next, and tests keep apart by
// taking fresh numbers from NewMobileNo. The helpers use ASSERT, which returns from the helper
// only, so a test that depends on a long helper checks HasFatalFailure after it.
class LoginScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new ServerProcess();
        if (!server_->Start()) {
            // The reason is copied out before the server object that reports it is deleted. The
            // null pointer left behind is what SetUp tests.
            startError_ = server_->Error();
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        // Deleting null does nothing, so this also works when the start failed.
        delete server_;
        server_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the bodies may use server_
    // without testing it.
    void SetUp() override { ASSERT_NE(server_, nullptr) << "the server did not start: " << startError_; }

    // Needs a running server, because the address is read from it. Tests that begin elsewhere take
    // these options and change firstScene.
    static ClientDriver::Options Options(std::optional<bool> network = true) {
        ClientDriver::Options o;
        o.firstScene = "_Login";
        o.roomServer = server_->Address();
        o.payloadKey = ServerProcess::Key;
        // The control panel setting and the room server both point at the one test server.
        o.configLines.push_back("control_panel = \"http://" + server_->Address() + "\"");
        o.networkReachable = network;
        return o;
    }
    // A mobile number no other test uses.
    static std::string NewMobileNo() { return std::to_string(9000000000LL + (++numbers_)); }

    static engine::Toggle* ToggleOf(ClientDriver& d, const std::string& name) {
        return d.FindAs<engine::Toggle>(name);
    }
    // Leaves the switch in the wanted state whatever it was before. It taps only when the state
    // differs, since a tap on a switch that is already right would turn it the wrong way.
    static void SetToggle(ClientDriver& d, const std::string& name, bool on) {
        auto* t = ToggleOf(d, name);
        ASSERT_NE(t, nullptr) << name;
        if (t->IsOn() != on) { ASSERT_TRUE(d.Tap(name)); }
        // Read back after the tap, so a tap that was accepted but changed nothing is caught here
        // and not in a later step.
        ASSERT_EQ(t->IsOn(), on) << name;
    }

    // Registers through the screens (registration form, OTP) and ends in the lobby.
    static void RegisterByOtp(ClientDriver& d, const std::string& mobileNo, const std::string& pin) {
        // Has to start on the entry screen of the login scene. Tests that want the login form
        // afterwards restart the driver, because this helper ends in the lobby.
        ASSERT_TRUE(d.Tap("EntryScreen/BtnRegister"));
        ASSERT_TRUE(d.Type("RegistrationDialog/Panel/InputFieldUsername", "Asha"));
        ASSERT_TRUE(d.Type("RegistrationDialog/Panel/InputFieldMobileNo", mobileNo));
        ASSERT_TRUE(d.Type("RegistrationDialog/Panel/InputFieldPin", pin));
        SetToggle(d, "RegistrationDialog/Panel/ToggleUserAgreement", true);
        ASSERT_TRUE(d.Tap("RegistrationDialog/Panel/BtnGetOtp"));
        ASSERT_TRUE(d.AdvanceUntil([&] { return d.IsShown("OtpVerificationDialog"); }, 10, "the OTP dialog"));
        // The code is taken from the server, as the screen does not show it. It is read only once
        // the dialog is up, when the request for it has been answered.
        const std::string code = server_->LastCode(mobileNo);
        // The length test also catches an empty result, which would otherwise surface later as a
        // refused code.
        ASSERT_EQ(code.size(), 4u) << "no OTP in the server's outbox for " << mobileNo;
        ASSERT_TRUE(d.Type("OtpVerificationDialog/Panel/InputFieldOtp", code));
        ASSERT_TRUE(d.Tap("OtpVerificationDialog/Panel/BtnSignup"));
        ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 15, "the lobby after registering"));
    }

    // Logs in through the login form; the remember-me switch as given.
    static void LogIn(ClientDriver& d, const std::string& id, const std::string& pin, bool rememberMe) {
        // Like RegisterByOtp, this expects the entry screen. The account has to exist already, as
        // the helper waits for the lobby and treats a refusal as a failure.
        ASSERT_TRUE(d.Tap("EntryScreen/BtnLogin"));
        ASSERT_TRUE(d.Type("LoginDialog/Panel/InputFieldMobileNo", id));
        ASSERT_TRUE(d.Type("LoginDialog/Panel/InputFieldPin", pin));
        SetToggle(d, "LoginDialog/Panel/ToggleRememberMe", rememberMe);
        ASSERT_TRUE(d.Tap("LoginDialog/Panel/BtnLogin"));
        ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 15, "the lobby after logging in"));
    }

    // googletest creates a new fixture object for each test, so what the suite shares has to be
    // static.
    static inline ServerProcess* server_ = nullptr;
    static inline std::string startError_;
    // Raised before use, so the first number handed out is 9000000001. Ten digits are what the
    // forms accept as a mobile number.
    static inline long long numbers_ = 0;
};

// Spells out the steps of RegisterByOtp so that it can look at the dialog in between: the status
// text, its colours, the resend countdown and finally what is stored for the next scenes.
TEST_F(LoginScreens, RegistrationWithOtpHandsOffToTheLobby) {
    ClientDriver d(Options());
    ASSERT_TRUE(d.Started());
    Shot(d, "01_entry");
    const std::string mobileNo = NewMobileNo();

    ASSERT_TRUE(d.Tap("EntryScreen/BtnRegister"));
    ASSERT_TRUE(d.Type("RegistrationDialog/Panel/InputFieldUsername", "Asha"));
    ASSERT_TRUE(d.Type("RegistrationDialog/Panel/InputFieldMobileNo", mobileNo));
    ASSERT_TRUE(d.Type("RegistrationDialog/Panel/InputFieldPin", "asha2024"));
    SetToggle(d, "RegistrationDialog/Panel/ToggleUserAgreement", true);
    Shot(d, "03_registration");
    ASSERT_TRUE(d.Tap("RegistrationDialog/Panel/BtnGetOtp"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.IsShown("OtpVerificationDialog"); }, 10, "the OTP dialog"));
    // Later waits are computed from this moment and not added to one another, so the rounding of
    // single steps to whole frames does not pile up.
    const double opened = d.Now();
    // The pointer is kept and used until the code is submitted; the dialog stays open all that
    // time.
    auto* resend = d.FindAs<engine::Button>("OtpVerificationDialog/Panel/BtnResendOtp");
    ASSERT_NE(resend, nullptr);
    EXPECT_EQ(d.Text("OtpVerificationDialog/Panel/StatusStrip/TxtErrorMsg"), "OTP sent successfully!");
    EXPECT_EQ(d.FindAs<engine::Text>("OtpVerificationDialog/Panel/StatusStrip/TxtErrorMsg")->GetColor(), *engine::Color::FromHex("#75F589"));
    EXPECT_EQ(d.Text("OtpVerificationDialog/Panel/BtnResendOtp/TxtResendOtp"), "Resend 60s");
    EXPECT_EQ(d.FindAs<engine::Text>("OtpVerificationDialog/Panel/BtnResendOtp/TxtResendOtp")->GetColor(), *engine::Color::FromHex("#FFFFFF"));
    // The button shows the countdown but must not be usable while it runs.
    EXPECT_FALSE(resend->IsInteractable());
    EXPECT_EQ(d.Text("OtpVerificationDialog/Panel/InputFieldOtp"), "") << "the code is typed by the user";
    Shot(d, "04_otp_countdown");

    // The countdown: one label a second, the button usable exactly 60 seconds after opening.
    d.Advance(1.0);
    EXPECT_EQ(d.Text("OtpVerificationDialog/Panel/BtnResendOtp/TxtResendOtp"), "Resend 59s");
    // Stops half a second before the end. The label is 60 minus the whole seconds passed: after
    // 1.0 s it reads 59, and after 59.5 s it reads 60 - 59 = 1.
    d.Advance(opened + 59.5 - d.Now());
    EXPECT_EQ(d.Text("OtpVerificationDialog/Panel/BtnResendOtp/TxtResendOtp"), "Resend 1s");
    EXPECT_FALSE(resend->IsInteractable());
    // Half a frame beyond the full minute keeps a rounding error from leaving the clock just
    // short, while staying within one frame of the expected moment.
    d.Advance(opened + 60.0 + ClientDriver::FrameSeconds / 2 - d.Now());
    EXPECT_TRUE(resend->IsInteractable());
    EXPECT_EQ(d.Text("OtpVerificationDialog/Panel/BtnResendOtp/TxtResendOtp"), "Resend OTP");
    EXPECT_EQ(d.Text("OtpVerificationDialog/Panel/StatusStrip/TxtErrorMsg"), "Did not receive an OTP?");
    EXPECT_EQ(d.FindAs<engine::Text>("OtpVerificationDialog/Panel/StatusStrip/TxtErrorMsg")->GetColor(), *engine::Color::FromHex("#FFE500"));
    EXPECT_EQ(d.FindAs<engine::Text>("OtpVerificationDialog/Panel/BtnResendOtp/TxtResendOtp")->GetColor(), *engine::Color::FromHex("#FFE500"));
    Shot(d, "05_otp_resend");

    // A resend that the server answers starts the countdown again; its new code is the one that counts.
    ASSERT_TRUE(d.Tap("OtpVerificationDialog/Panel/BtnResendOtp"));
    // The tap alone proves nothing; the button turning unusable again is the sign that the resend
    // was answered.
    ASSERT_TRUE(d.AdvanceUntil([&] { return !resend->IsInteractable(); }, 10, "the countdown to restart"));
    EXPECT_EQ(d.Text("OtpVerificationDialog/Panel/BtnResendOtp/TxtResendOtp"), "Resend 60s");
    EXPECT_EQ(d.Text("OtpVerificationDialog/Panel/StatusStrip/TxtErrorMsg"), "OTP sent successfully!");

    // Read after the resend, because the earlier code has been replaced by then.
    const std::string code = server_->LastCode(mobileNo);
    ASSERT_EQ(code.size(), 4u);
    ASSERT_TRUE(d.Type("OtpVerificationDialog/Panel/InputFieldOtp", code));
    ASSERT_TRUE(d.Tap("OtpVerificationDialog/Panel/BtnSignup"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 15, "the lobby"));

    auto profile = app::PreferenceManager::GetUserProfile();
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->UName, "Asha");
    EXPECT_EQ(profile->userType, app::UserType::Registered);
    // value_or makes a missing id fail in the same way as an empty one.
    EXPECT_FALSE(profile->UserId.value_or("").empty());
    auto cred = app::PreferenceManager::GetLoginCred();
    ASSERT_TRUE(cred.has_value()) << "a registration remembers the login";
    EXPECT_FALSE(cred->MobNo.value_or("").empty());
}

// Every check of the forms with its toast; rows with several faults show which check comes first.
TEST_F(LoginScreens, FormChecksToastInTheirOrder) {
    // Runs a table of faulty inputs through the three forms, then does the same for the OTP
    // dialog. All of it happens in one driver session, so each row starts from the state the row
    // before left.
    ClientDriver d(Options());
    ASSERT_TRUE(d.Started());
    // Registered first so that some rows have a number the server knows. The restart brings the
    // driver back from the lobby to the login scene.
    const std::string taken = NewMobileNo();
    RegisterByOtp(d, taken, "taken1234");
    // An ASSERT inside RegisterByOtp ends only that helper. Without this test the table would run
    // against an account that may not exist.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(d.Restart());

    struct Row {
        std::string form;  // the form's node name
        std::vector<std::pair<std::string, std::string>> fields;
        // Empty leaves the switch alone, which the login and forgotten-password rows need because
        // no such switch is set for them.
        std::optional<bool> agreement;  // registration only
        std::string submit;
        std::string toast;
    };
    const std::string L = "LoginDialog", R = "RegistrationDialog", F = "ForgotPasswordDialog";
    // Several rows carry two faults to pin the order. "98765" with an empty password still reports
    // missing fields, so emptiness is tested before the number. "abcdefgh" has eight characters
    // but no digit, and its row reports the password although the agreement is off too. "98765
    // 43210" holds a blank and is therefore judged as an email address. Rows of one form stand
    // together, so each form is opened once and then reused.
    const std::vector<Row> rows = {
        {L, {{"InputFieldMobileNo", ""}, {"InputFieldPin", ""}}, {}, "BtnLogin", "Both fields are mandatory!"},
        {L, {{"InputFieldMobileNo", "98765"}, {"InputFieldPin", ""}}, {}, "BtnLogin", "Both fields are mandatory!"},
        {L, {{"InputFieldMobileNo", "987654321"}, {"InputFieldPin", "x"}}, {}, "BtnLogin", "Invalid Mobile No. or PIN!"},
        {L, {{"InputFieldMobileNo", "asha@localhost"}, {"InputFieldPin", "x"}}, {}, "BtnLogin", "Invalid Email Id. or PIN!"},
        {L, {{"InputFieldMobileNo", "98765 43210"}, {"InputFieldPin", "x"}}, {}, "BtnLogin", "Invalid Email Id. or PIN!"},
        // Ten digits and any password go to the server, which refuses them.
        {L, {{"InputFieldMobileNo", taken}, {"InputFieldPin", "wrong1234"}}, {}, "BtnLogin", "Invalid Mobile No. or PIN!"},
        {R, {{"InputFieldUsername", ""}, {"InputFieldMobileNo", "98765"}, {"InputFieldPin", "abc"}}, true, "BtnGetOtp",
         "All fields are mandatory, except EmailId!"},
        {R, {{"InputFieldUsername", "A"}, {"InputFieldMobileNo", "987654321"}, {"InputFieldPin", "abc"}}, false, "BtnGetOtp",
         "Invalid Mobile No.!"},
        {R, {{"InputFieldUsername", "A"}, {"InputFieldMobileNo", "asha@mail"}, {"InputFieldPin", "abc"}}, false, "BtnGetOtp",
         "Invalid Email Id!"},
        {R, {{"InputFieldUsername", "A"}, {"InputFieldMobileNo", "asha@mail.test"}, {"InputFieldPin", "abcdefgh"}}, false,
         "BtnGetOtp", kPasswordMessage},
        {R, {{"InputFieldUsername", "A"}, {"InputFieldMobileNo", "9876543210"}, {"InputFieldPin", "abcd1234"}}, false,
         "BtnGetOtp", "Please agree to the terms and conditions before Registering!"},
        {R, {{"InputFieldUsername", "A"}, {"InputFieldMobileNo", taken}, {"InputFieldPin", "abcd1234"}}, true, "BtnGetOtp",
         "This Mobile No. or Email Id is already registered!"},
        {F, {{"InputFieldMobileNo", ""}}, {}, "BtnSend", "Please enter mobile or email!"},
        {F, {{"InputFieldMobileNo", "12345"}}, {}, "BtnSend", "Invalid Mobile No.!"},
        {F, {{"InputFieldMobileNo", "asha@"}}, {}, "BtnSend", "Invalid Email Id!"},
    };
    for (const Row& row : rows) {
        // The rows share the assertions below; the trace tells which one failed.
        SCOPED_TRACE(row.form + " -> " + row.toast);
        // A refused form stays open, so this branch runs only when the table moves on to another
        // form. The number of Escape presses is limited, so a form that does not close fails the
        // test instead of hanging it.
        if (!d.IsShown(row.form)) {
            // Back to the entry screen, then the way a person opens the form.
            for (int i = 0; i < 4 && (d.IsShown(L) || d.IsShown(R)); ++i) d.Press(engine::Key::Escape);
            if (row.form == L) { ASSERT_TRUE(d.Tap("EntryScreen/BtnLogin")); }
            if (row.form == R) { ASSERT_TRUE(d.Tap("EntryScreen/BtnRegister")); }
            // The forgotten-password form is reached through the login form, not from the entry
            // screen.
            if (row.form == F) {
                ASSERT_TRUE(d.Tap("EntryScreen/BtnLogin"));
                ASSERT_TRUE(d.Tap(L + "/Panel/BtnForgotPin"));
            }
        }
        ASSERT_TRUE(d.IsShown(row.form));
        for (const auto& [field, text] : row.fields) { ASSERT_TRUE(d.Type(row.form + "/Panel/" + field, text)); }
        if (row.agreement) SetToggle(d, row.form + "/Panel/ToggleUserAgreement", *row.agreement);
        // Cleared after typing and right before the submit, so that only the submit's own toast is
        // counted.
        d.ClearToasts();
        ASSERT_TRUE(d.Tap(row.form + "/Panel/" + row.submit));
        // The same wait covers checks made on the device and refusals that have to come back from
        // the server.
        EXPECT_TRUE(d.AdvanceUntil([&] { return !d.Toasts().empty(); }, 10, "a toast"));
        // Comparing the whole list also fails when a second toast appears beside the expected one.
        EXPECT_EQ(d.Toasts(), std::vector<std::string>{row.toast});
        EXPECT_TRUE(d.IsShown(row.form)) << "a refused form stays open";
        if (row.form == R && row.toast == kPasswordMessage) Shot(d, "11_registration_toast");
    }

    // The OTP dialog: anything but four characters is refused on the device, a wrong code by the server.
    for (int i = 0; i < 4 && (d.IsShown(L) || d.IsShown(R)); ++i) d.Press(engine::Key::Escape);
    ASSERT_TRUE(d.Tap("EntryScreen/BtnRegister"));
    // A number of its own, because the one registered above would be refused before the OTP dialog
    // opens.
    const std::string fresh = NewMobileNo();
    ASSERT_TRUE(d.Type(R + "/Panel/InputFieldUsername", "Ravi"));
    ASSERT_TRUE(d.Type(R + "/Panel/InputFieldMobileNo", fresh));
    ASSERT_TRUE(d.Type(R + "/Panel/InputFieldPin", "ravi2024"));
    SetToggle(d, R + "/Panel/ToggleUserAgreement", true);
    ASSERT_TRUE(d.Tap(R + "/Panel/BtnGetOtp"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.IsShown("OtpVerificationDialog"); }, 10, "the OTP dialog"));
    const std::string code = server_->LastCode(fresh);
    // The real code could happen to be 1234, and then 4321 is typed instead, so the wrong code is
    // wrong in each run.
    const std::string wrong = code == "1234" ? "4321" : "1234";
    // The first three rows have 0, 3 and 5 characters and fail on length. The last has four,
    // passes that check and gets the server's different message.
    const std::vector<std::pair<std::string, std::string>> otpRows = {
        {"", "Invalid OTP!"}, {"123", "Invalid OTP!"}, {"12345", "Invalid OTP!"}, {wrong, "Invalid or expired OTP!"}};
    for (const auto& [typed, toast] : otpRows) {
        SCOPED_TRACE("OTP \"" + typed + "\"");
        ASSERT_TRUE(d.Type("OtpVerificationDialog/Panel/InputFieldOtp", typed));
        d.ClearToasts();
        ASSERT_TRUE(d.Tap("OtpVerificationDialog/Panel/BtnSignup"));
        EXPECT_TRUE(d.AdvanceUntil([&] { return !d.Toasts().empty(); }, 10, "a toast"));
        EXPECT_EQ(d.Toasts(), std::vector<std::string>{toast});
        EXPECT_TRUE(d.IsShown("OtpVerificationDialog"));
    }
    // Four refusals in a row must not have moved the player on to another scene.
    EXPECT_EQ(d.SceneName(), "_Login");
}

// What a login leaves for the next start: the next start's splash logs in with remembered
// credentials by itself and opens the login scene without them.
TEST_F(LoginScreens, RememberMeOnAndOffAcrossStarts) {
    // Uses one driver through several restarts. The test relies on preferences surviving a
    // restart, as they would on a real device.
    ClientDriver d(Options());
    ASSERT_TRUE(d.Started());
    const std::string mobileNo = NewMobileNo();
    RegisterByOtp(d, mobileNo, "remember12");
    ASSERT_FALSE(HasFatalFailure());
    // The same settings with another first scene; the splash is where remembered credentials take
    // effect.
    ClientDriver::Options splash = Options();
    splash.firstScene = "_Splash";

    // On: the typed credentials (trimmed) are remembered; the next start goes to the lobby.
    ASSERT_TRUE(d.Restart());
    // The blank after the password is deliberate: the login has to succeed and the stored value
    // has to come out without it.
    LogIn(d, mobileNo, "remember12 ", true);
    ASSERT_FALSE(HasFatalFailure());
    auto cred = app::PreferenceManager::GetLoginCred();
    ASSERT_TRUE(cred.has_value());
    EXPECT_EQ(cred->MobNo, mobileNo);
    EXPECT_EQ(cred->Pin, "remember12");
    ASSERT_TRUE(d.Restart(splash));
    // Nothing is tapped or typed after the restart, so only the remembered login can lead to the
    // lobby.
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 30, "the lobby without typing"));

    // Off: nothing is remembered; the next start asks again.
    ASSERT_TRUE(d.Restart(Options()));
    // Starting directly in the login scene avoids the splash's automatic login, which would go to
    // the lobby again. The credentials from the first half are still stored at this point.
    EXPECT_EQ(app::PreferenceManager::GetUserProfile(), std::nullopt) << "the login scene forgets the stored profile";
    LogIn(d, mobileNo, "remember12", false);
    ASSERT_FALSE(HasFatalFailure());
    // This shows more than that nothing new was saved: the credentials remembered by the earlier
    // login have to be gone as well.
    EXPECT_EQ(app::PreferenceManager::GetLoginCred(), std::nullopt);
    ASSERT_TRUE(d.Restart(splash));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Login"; }, 30, "the login scene"));
}

// Enters as a guest twice with a restart in between and compares the user ids. Equal ids show that
// the second entry found the first account again and did not create another.
TEST_F(LoginScreens, GuestRegistrationReachesTheLobbyAndKeepsItsAccountOnThisInstall) {
    ClientDriver d(Options());
    ASSERT_TRUE(d.Started());
    ASSERT_TRUE(d.Tap("EntryScreen/BtnGuest"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 15, "the lobby"));
    auto profile = app::PreferenceManager::GetUserProfile();
    ASSERT_TRUE(profile.has_value());
    // Copied out, because profile is replaced after the restart.
    const std::string userId = profile->UserId.value_or("");
    // Without this check two missing ids would compare as equal further down and the test would
    // pass for nothing.
    EXPECT_FALSE(userId.empty());
    EXPECT_EQ(profile->UName, "Guest");
    // A guest made while the network is reachable is an online player, unlike the guest of the
    // offline test.
    EXPECT_FALSE(app::ApplicationManager::Instance().IsOfflineMode());

    // The same install plays as the same guest again.
    ASSERT_TRUE(d.Restart());
    ASSERT_TRUE(d.Tap("EntryScreen/BtnGuest"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 15, "the lobby again"));
    profile = app::PreferenceManager::GetUserProfile();
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->UserId, userId);
}

// Starts with the network reported as unreachable. The offer is first declined, then dismissed
// with Escape, then accepted, and only the last may change the scene, the profile or the offline
// mode.
TEST_F(LoginScreens, OfflineOfferPlaysAsAnOfflineGuest) {
    ClientDriver d(Options(false));
    ASSERT_TRUE(d.Started());
    // The dialog belongs to the application's dialog manager, so the one reference serves all
    // three offers.
    auto& confirmation = app::ApplicationDialogManager::Instance().ConfirmationDialog();

    // "No" leaves the screen as it was.
    ASSERT_TRUE(d.Tap("EntryScreen/BtnGuest"));
    // Tested without advancing the clock: the offer has to be there as soon as the tap returns.
    ASSERT_TRUE(confirmation.ActiveInHierarchy());
    EXPECT_EQ(confirmation.Title().GetText(), "No Internet");
    EXPECT_EQ(confirmation.MessageText().GetText(), "Please proceed to play offline game!");
    EXPECT_EQ(d.Text("TxtConfirm"), "Yes");
    EXPECT_EQ(d.Text("TxtCancel"), "No");
    Shot(d, "10_offline_offer");
    ASSERT_TRUE(d.Tap("ConfirmationDialog/Panel/BtnCancel"));
    EXPECT_FALSE(confirmation.ActiveInHierarchy());
    EXPECT_EQ(d.SceneName(), "_Login");
    // Declining must leave no trace: no guest profile stored and offline mode still off.
    EXPECT_EQ(app::PreferenceManager::GetUserProfile(), std::nullopt);
    EXPECT_FALSE(app::ApplicationManager::Instance().IsOfflineMode());

    // The login form offers it as soon as it opens (Escape answers the offer, not the form), and
    // again on its login button; "Yes" plays offline as a guest.
    ASSERT_TRUE(d.Tap("EntryScreen/BtnLogin"));
    ASSERT_TRUE(confirmation.ActiveInHierarchy());
    d.Press(engine::Key::Escape);
    EXPECT_FALSE(confirmation.ActiveInHierarchy());
    ASSERT_TRUE(d.IsShown("LoginDialog"));
    // The form's fields are still empty here, yet the offer appears and not the toast about
    // mandatory fields, so the network is tested before the input.
    ASSERT_TRUE(d.Tap("LoginDialog/Panel/BtnLogin"));
    ASSERT_TRUE(confirmation.ActiveInHierarchy());
    ASSERT_TRUE(d.Tap("ConfirmationDialog/Panel/BtnConfirm"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 5, "the lobby"));
    // The mode has to be on by the time the lobby is shown, and the profile has to be that of a
    // guest.
    EXPECT_TRUE(app::ApplicationManager::Instance().IsOfflineMode());
    auto profile = app::PreferenceManager::GetUserProfile();
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->UName, "Guest");
    EXPECT_EQ(profile->userType, app::UserType::Guest);
}

// Asks for a temporary password and then logs in with it, so the server's answer is checked by its
// effect and not just by its text.
TEST_F(LoginScreens, ForgottenPasswordShowsTheServersAnswerAndItsPasswordLogsIn) {
    ClientDriver d(Options());
    ASSERT_TRUE(d.Started());
    const std::string mobileNo = NewMobileNo();
    RegisterByOtp(d, mobileNo, "forgot1234");
    ASSERT_FALSE(HasFatalFailure());
    // Registration ended in the lobby, and the forgotten-password form belongs to the login scene.
    ASSERT_TRUE(d.Restart());

    ASSERT_TRUE(d.Tap("EntryScreen/BtnLogin"));
    ASSERT_TRUE(d.Tap("LoginDialog/Panel/BtnForgotPin"));
    ASSERT_TRUE(d.Type("ForgotPasswordDialog/Panel/InputFieldMobileNo", mobileNo));
    Shot(d, "06_forgot_password");
    d.ClearToasts();
    ASSERT_TRUE(d.Tap("ForgotPasswordDialog/Panel/BtnSend"));
    // Tested before any waiting: the form has to be gone without the server's answer, which
    // arrives later as a toast.
    EXPECT_FALSE(d.IsShown("ForgotPasswordDialog")) << "the form hides at once";
    ASSERT_TRUE(d.AdvanceUntil([&] { return !d.Toasts().empty(); }, 10, "the server's answer"));
    EXPECT_EQ(d.Toasts(), std::vector<std::string>{"If this account exists, a temporary password has been sent to it."});

    const std::string temporary = server_->LastCode(mobileNo);
    // A registration code has four characters and a temporary password six, so the length also
    // shows that this is not the code left over from registering.
    ASSERT_EQ(temporary.size(), 6u);
    // The login form was open beneath the other one and has to be visible again without being
    // reopened.
    ASSERT_TRUE(d.IsShown("LoginDialog"));
    ASSERT_TRUE(d.Type("LoginDialog/Panel/InputFieldMobileNo", mobileNo));
    // Six characters would break the 8 to 14 rule for new passwords. The login form must accept
    // them all the same.
    ASSERT_TRUE(d.Type("LoginDialog/Panel/InputFieldPin", temporary));
    ASSERT_TRUE(d.Tap("LoginDialog/Panel/BtnLogin"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 15, "the lobby"));
}

// Covers both modes of the dialog. In the mandatory one it cannot be left until the password is
// changed; in the optional one it can be closed. A single instance is used throughout and switched
// by calling InitDialog again.
TEST_F(LoginScreens, ChangePasswordDialogMandatoryAndOptional) {
    ClientDriver d(Options());
    ASSERT_TRUE(d.Started());
    const std::string mobileNo = NewMobileNo();
    RegisterByOtp(d, mobileNo, "change1234");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(d.Restart());
    // Logged in with remembering on, because the end of the test looks at how the stored login
    // changes along with the password.
    LogIn(d, mobileNo, "change1234", true);
    ASSERT_FALSE(HasFatalFailure());
    // The server's notice greets every login; it is answered first.
    auto& notice = app::ApplicationDialogManager::Instance().InfoDialog();
    // If the notice were left open it would lie over the dialog under test and take its taps.
    ASSERT_TRUE(d.AdvanceUntil([&] { return notice.ActiveInHierarchy(); }, 10, "the notice after the login"));
    ASSERT_TRUE(d.Tap("InfoDialog/Panel/BtnAction"));
    d.Advance(0.5);

    // The test creates the dialog itself from its prefab under the current scene's root, so it
    // does not depend on the way the application opens it.
    auto* dialog = d.Scenes().InstantiateAs<account::ChangePasswordDialogController>(
        account::ChangePasswordDialogController::PrefabPath, *d.Scenes().SceneRoot());
    ASSERT_NE(dialog, nullptr);
    dialog->InitDialog(true);
    d.Frame();
    ASSERT_TRUE(d.IsShown("ChangePasswordDialog"));
    // The missing close button is what the player sees of the mandatory mode.
    EXPECT_FALSE(d.IsShown("ChangePasswordDialog/Panel/BtnClose"));
    Shot(d, "08_change_password_mandatory");

    // Neither the background nor the back key leaves it (the back key asks whether to quit).
    d.TapAt({60, 1860});
    d.Advance(0.5);
    EXPECT_TRUE(d.IsShown("ChangePasswordDialog"));
    d.Press(engine::Key::Escape);
    EXPECT_TRUE(d.IsShown("ChangePasswordDialog"));
    auto& exitDialog = app::ApplicationDialogManager::Instance().ExitGameDialog();
    EXPECT_TRUE(exitDialog.ActiveInHierarchy());
    // The exit question is put away again, or it would cover the form for the steps that follow.
    exitDialog.Hide();
    d.Frame();

    const std::string P = "ChangePasswordDialog/Panel/";
    struct Row {
        std::string current, next, again, toast;
    };
    // The third row has two faults, a new password without a digit and a repetition that does not
    // match, and expects the message about the password rule, so that check comes first. In the
    // fourth both passwords keep the rule and only differ. The last is right in everything but the
    // current password.
    const std::vector<Row> rows = {
        {"", "new12345", "new12345", "All fields are mandatory!"},
        {"change1234", "new12345", "", "All fields are mandatory!"},
        {"change1234", "newpassword", "x", kPasswordMessage},
        {"change1234", "new12345", "new123456", "Password didn't match!"},
        {"wrong12345", "new12345", "new12345", "Current password is wrong!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.toast);
        ASSERT_TRUE(d.Type(P + "InputFieldCurrentPin", row.current));
        ASSERT_TRUE(d.Type(P + "InputFieldNewPin", row.next));
        ASSERT_TRUE(d.Type(P + "InputFieldReenterNewPin", row.again));
        d.ClearToasts();
        ASSERT_TRUE(d.Tap(P + "BtnOk"));
        EXPECT_TRUE(d.AdvanceUntil([&] { return !d.Toasts().empty(); }, 10, "a toast"));
        EXPECT_EQ(d.Toasts(), std::vector<std::string>{row.toast});
        // A refused change must not open a way out of the mandatory dialog.
        EXPECT_TRUE(d.IsShown("ChangePasswordDialog"));
    }

    // Masked while typed; a successful change closes it and the remembered login follows the change.
    ASSERT_TRUE(d.Type(P + "InputFieldCurrentPin", "change1234"));
    // The field shows something other than the typed text: not even its first part may be
    // readable.
    EXPECT_EQ(d.FindAs<engine::InputField>(P + "InputFieldCurrentPin")->DisplayText().find("change"), std::string::npos);
    ASSERT_TRUE(d.Type(P + "InputFieldNewPin", "new12345"));
    // The blank in front is deliberate. The change succeeds only if it is removed before the two
    // entries are compared.
    ASSERT_TRUE(d.Type(P + "InputFieldReenterNewPin", " new12345"));
    d.ClearToasts();
    ASSERT_TRUE(d.Tap(P + "BtnOk"));
    // Waits for the dialog to close and not for a toast, as closing is what marks success.
    ASSERT_TRUE(d.AdvanceUntil([&] { return !d.IsShown("ChangePasswordDialog"); }, 10, "the dialog to close"));
    EXPECT_EQ(d.Toasts(), std::vector<std::string>{"Password changes successfully!"});
    auto cred = app::PreferenceManager::GetLoginCred();
    ASSERT_TRUE(cred.has_value());
    // Proves only that the old password is no longer stored. Keeping it would make the next
    // automatic login fail.
    EXPECT_NE(cred->Pin, "change1234");

    // Optional: the close button and the background both close it.
    dialog->InitDialog(false);
    d.Frame();
    ASSERT_TRUE(d.IsShown(P + "BtnClose"));
    Shot(d, "09_change_password_optional");
    ASSERT_TRUE(d.Tap(P + "BtnClose"));
    EXPECT_FALSE(d.IsShown("ChangePasswordDialog"));
    // The close button has just hidden the dialog, so it is shown afresh for the tap on the
    // background.
    dialog->InitDialog(false);
    d.Frame();
    d.TapAt({60, 1860});
    // The same point had no effect in the mandatory mode; here the dialog is gone without any
    // waiting.
    EXPECT_FALSE(d.IsShown("ChangePasswordDialog"));
}

// Uses the forms by keyboard: focus, paste, Tab, Enter and Escape. Taps serve only to open forms.
TEST_F(LoginScreens, KeyboardMovesSubmitsAndClosesTheForms) {
    ClientDriver d(Options());
    ASSERT_TRUE(d.Started());
    ASSERT_TRUE(d.Tap("EntryScreen/BtnLogin"));
    auto* id = d.FindAs<engine::InputField>("LoginDialog/Panel/InputFieldMobileNo");
    auto* pin = d.FindAs<engine::InputField>("LoginDialog/Panel/InputFieldPin");
    // Both pointers are compared with the focused node below, and a null one could match a scene
    // in which nothing has the focus.
    ASSERT_TRUE(id && pin);
    EXPECT_EQ(d.Scenes().Focused(), id) << "an opened form puts the focus in its first field";

    // Paste into the first field, Tab to the password, Enter submits the form.
    ASSERT_TRUE(d.Backend().SetClipboardText("98765 4321"));
    // The second argument of Press stands for Shift and the third for Ctrl, which makes this the
    // paste shortcut.
    d.Press(engine::Key::V, false, true);
    EXPECT_EQ(id->GetText(), "98765 4321");
    d.Press(engine::Key::Tab);
    EXPECT_EQ(d.Scenes().Focused(), pin);
    d.Press(engine::Key::Tab, true);
    EXPECT_EQ(d.Scenes().Focused(), id) << "Shift+Tab goes back";
    // The Shift+Tab step moved the focus to the first field, so it has to go forward again before
    // the password is typed.
    d.Press(engine::Key::Tab);
    d.TypeText("secret1");
    EXPECT_EQ(pin->DisplayText().find("secret"), std::string::npos) << "the password is masked";
    Shot(d, "02_login");
    d.ClearToasts();
    d.Press(engine::Key::Enter);
    // Read right after the key press without advancing the clock, so the refusal has to come from
    // the form itself.
    EXPECT_EQ(d.Toasts(), std::vector<std::string>{"Invalid Email Id. or PIN!"});

    // Escape closes the topmost form only.
    ASSERT_TRUE(d.Tap("LoginDialog/Panel/BtnRegister"));
    ASSERT_TRUE(d.IsShown("RegistrationDialog"));
    d.Press(engine::Key::Escape);
    EXPECT_FALSE(d.IsShown("RegistrationDialog"));
    EXPECT_TRUE(d.IsShown("LoginDialog"));
    d.Press(engine::Key::Escape);
    EXPECT_FALSE(d.IsShown("LoginDialog"));
    // Both Escape presses were used up by the forms, so the exit question must not have appeared.
    EXPECT_FALSE(app::ApplicationDialogManager::Instance().ExitGameDialog().ActiveInHierarchy());
    // The new-password form (no screen opens it) closes the same way.
    auto* newPassword = d.FindAs<engine::Node>("NewPasswordDialog");
    ASSERT_NE(newPassword, nullptr);
    // Activated directly, because no button leads to this form.
    newPassword->SetActive(true);
    d.Frame();
    Shot(d, "07_new_password");
    d.Press(engine::Key::Escape);
    EXPECT_FALSE(d.IsShown("NewPasswordDialog"));

    // On the entry screen it is the application's back key: the exit question.
    d.Press(engine::Key::Escape);
    EXPECT_TRUE(app::ApplicationDialogManager::Instance().ExitGameDialog().ActiveInHierarchy());
}

// The test plays the browser that the Facebook button opens: it submits the server's test sign-in
// page for Ravi Kumar and follows the redirect back to the client's loopback listener.
TEST_F(LoginScreens, FacebookSignInRegistersFirstAndLastNameRunTogether) {
    ClientDriver d(Options());
    ASSERT_TRUE(d.Started());
    auto* network = platform::http::NetworkService::TryInstance();
    ASSERT_NE(network, nullptr);
    platform::http::HttpClient browser(*network);
    TestSignInBrowser visit;  // Ravi Kumar, "allow"
    // Takes the place of starting a real program. The address to open is the last argument of the
    // command, whichever opener stands in front of it.
    d.GetDevice().SetLauncher([&](const std::vector<std::string>& argv) {
        return visit.Open(browser, server_->Address(), argv.back());
    });

    ASSERT_TRUE(d.Tap("EntryScreen/BtnFb"));
    // Two waits, so a failure tells whether the browser's part or the client's handling of the
    // returned sign-in got stuck.
    ASSERT_TRUE(d.AdvanceUntil([&] { return visit.done; }, 30, "the browser's return"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 30, "the lobby"));
    auto profile = app::PreferenceManager::GetUserProfile();
    ASSERT_TRUE(profile.has_value());
    // First and last name are joined with no blank between them.
    EXPECT_EQ(profile->UName, "RaviKumar");
}

}  // namespace
