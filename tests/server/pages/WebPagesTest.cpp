/*
 * Runs the web handlers by calling them directly with hand-built requests, so no socket or HTTP
 * parser takes part. The fixture adds a WebPages object to the hub fixture and registers one user
 * over the hub. That login is bound to a session, and the same session text in a request's cookie
 * is what ties a web call to the user. Handlers, hub and tests share one store, one config and one
 * clock, so a test changes config or now and then looks at the reply, the store and the upload
 * directory. The last part reads replies back through the client's own record types.
 */
#include "pages/WebPages.h"

#include <filesystem>

#include "../rpc/HubFixture.h"
#include "platform/crypto/Crypto.h"
#include "web/HttpTypes.h"

using namespace pellino::server;
using namespace pellino::server::test;

namespace {
// Percent-encodes a form name or value byte by byte, keeping letters, digits, '-', '_' and '.'.
// Base64 text needs this: a bare '+' in a form body means a space, so '+' (0x2B) has to travel as
// %2B and '=' (0x3D) as %3D.
std::string UrlEncode(const std::string& s) {
    std::string out;
    const char* hex = "0123456789ABCDEF";
    // The unsigned type matters: a byte from 0x80 up would be negative as a signed char, which
    // isalnum does not accept and which would make c >> 4 a negative index into hex.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The hub fixture plus a WebPages over the same store, sessions and hub. id is the account that
// "sess-1" is logged in as, which is also the session the request builders name by default.
struct Web : HubFixture {
    ServerConfig config;
    std::unique_ptr<WebPages> pages;
    std::string id;

    // The base SetUp has to run first: it fills settings and creates the store, sessions and hub
    // that are used below. Assigning config.Settings takes a copy, so a later change to settings
    // does not reach config.
    void SetUp() override {
        HubFixture::SetUp();
        config.Settings = settings;
        config.Settings.UploadDir = dir.File("uploads");
        config.AdminPassword = "admin-password-1";
        // The clock reads the fixture's now at each call, so a test moves the time for the pages
        // and the hub together by assigning to it.
        pages = std::make_unique<WebPages>(*store, *sessions, *hub, config, "pellino.session", [this] { return now; });
        // The session must be open before registration, because registering over c1 is what logs
        // "sess-1" in. Without that login the default cookie would belong to nobody.
        Open("c1", "sess-1");
        id = RegisterMobile("c1", "9876543210");
    }

    // Builds a form post. The fields are a list and not a map, so they go out in the order given.
    // An empty cookie argument leaves the header out altogether, which is how the tests act as a
    // visitor without a session. The query stays empty; a test that needs one sets it on the
    // result.
    HttpRequest Post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                     const std::string& cookie = "pellino.session=sess-1") {
        HttpRequest r;
        r.method = "POST";
        r.path = path;
        r.target = path;
        r.remoteAddress = "127.0.0.1";
        // The '&' is put in only once the body has text, so Width 1 and Height 2 become
        // "Width=1&Height=2".
        for (const auto& [k, v] : fields) r.body += (r.body.empty() ? "" : "&") + UrlEncode(k) + "=" + UrlEncode(v);
        r.headers = {{"content-type", "application/x-www-form-urlencoded"}};
        if (!cookie.empty()) r.headers.push_back({"cookie", cookie});
        return r;
    }
    // The query is handed over already split into fields, so target holds the bare path and no
    // query text has to be parsed.
    HttpRequest Get(const std::string& path, Fields query, const std::string& cookie = "pellino.session=sess-1") {
        HttpRequest r;
        r.method = "GET";
        r.path = path;
        r.target = path;
        r.query = std::move(query);
        r.remoteAddress = "127.0.0.1";
        if (!cookie.empty()) r.headers.push_back({"cookie", cookie});
        return r;
    }
    static std::string PngBase64() {
        return pellino::platform::Crypto::Base64Encode(TempDir::ReadAll(PELLINO_TEST_FIXTURE_DIR "/server/pixel.png"));
    }
    // Counts the entries of one directory below UploadDir. A directory that does not exist yet
    // sets ec instead of throwing, the loop body never runs and the result is 0, so a test may ask
    // before anything was uploaded.
    std::size_t Files(const std::string& sub) {
        std::error_code ec;
        std::size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(config.Settings.UploadDir + "/" + sub, ec);
             !ec && it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }
};
}  // namespace

// The call carries no cookie: a client asks this before it has logged in.
TEST_F(Web, AuthorizeReportsMaintenanceVersionsAndScale) {
    config.Maintenance.Enabled = true;
    config.Maintenance.ScaleRatio = 0.9;
    Json r = Json::parse(pages->Authorize(Post("/api/authorize", {{"Width", "1080"}, {"Height", "1920"}}, "")).body);
    EXPECT_TRUE(r["Status"].get<bool>());
    // Blocking was left at its default, and the notice comes out as forced. The window test below
    // sets Blocking to false and expects false here.
    EXPECT_TRUE(r["Data"]["MaintenanceModel"]["IsForefull"].get<bool>());
    EXPECT_DOUBLE_EQ(r["Data"]["ScaleRatio"].get<double>(), 0.9);
    EXPECT_TRUE(r["Data"]["ActiveAppVersion"].contains("UpdatedAndroidAppVersion"));
}

// The notice is reported only while it is in force; outside it the record is null, so the client
// goes on to its version check.
TEST_F(Web, MaintenanceIsReportedOnlyInsideItsWindow) {
    // t is the first second of the window, and the cases are written as offsets from it. The end
    // at 12:00 is two hours later, t + 7200, so t + 7199 is the last second inside.
    const std::int64_t t = *pellino::server::ParseUtcDateTime("2026-12-24T10:00:00Z");
    // A window with both dates counts even with enabled false, while enabled without dates means
    // at once and without end. The last case shows that an end in the past wins over enabled. The
    // dates also cover the accepted spellings: with and without seconds or Z, and with a space for
    // the T.
    struct Case {
        bool enabled;
        const char* start;
        const char* end;
        std::int64_t at;
        bool reported;
    } cases[] = {
        {false, "", "", t, false},                                        // off
        {true, "", "", t, true},                                          // on, no window
        {false, "2026-12-24T10:00:00Z", "2026-12-24T12:00", t, true},     // the window's first second
        {false, "2026-12-24T10:00:00Z", "2026-12-24T12:00", t - 1, false},  // before it
        {false, "2026-12-24T10:00:00Z", "2026-12-24T12:00", t + 7199, true},
        {false, "2026-12-24T10:00:00Z", "2026-12-24T12:00", t + 7200, false},  // the end is not inside
        {true, "", "2026-12-24 09:59:59", t, false},                      // a window that ended
    };
    for (const auto& c : cases) {
        config.Maintenance.Enabled = c.enabled;
        config.Maintenance.StartDate = c.start;
        config.Maintenance.EndDate = c.end;
        config.Maintenance.Blocking = false;
        // Pages read the clock during Authorize, so the time has to be set before the call.
        now = c.at;
        Json r = Json::parse(pages->Authorize(Post("/api/authorize", {{"Width", "1"}, {"Height", "2"}}, "")).body);
        // is_null is true when no notice is sent. On a failure the text gives the case's distance
        // from the window start in seconds, so -1 or 7200 points at the edge that moved.
        EXPECT_EQ(!r["Data"]["MaintenanceModel"].is_null(), c.reported) << c.start << " .. " << c.end << " at " << c.at - t;
        if (c.reported) {
            EXPECT_FALSE(r["Data"]["MaintenanceModel"]["IsForefull"].get<bool>());
        }
    }
    // Refused in turn: a day that does not exist, a date without a time, another field order, an
    // offset other than Z, and an empty text. The parser returns no value for them instead of
    // guessing a time.
    for (const char* bad : {"2026-02-30T10:00", "2026-12-24", "24.12.2026 10:00", "2026-12-24T10:00:00+01:00", ""})
        EXPECT_FALSE(pellino::server::ParseUtcDateTime(bad)) << bad;
}

TEST_F(Web, ProfilePictureIsStoredAndServedForItsOwnSessionOnly) {
    HttpResponse ok = pages->UploadProfilePic(Post("/api/UploadProfilePic", {{"ProfilePic", PngBase64()}, {"UserId", id}}));
    ASSERT_EQ(ok.status, 200) << ok.body;
    Json r = Json::parse(ok.body);
    std::string url = r["Data"]["ProfilePic"];
    // rfind with start position 0 can match only at the front, so this is a prefix test. The file
    // name begins with "u", the account id and a dash, and the host part comes from PublicUrl.
    EXPECT_EQ(url.rfind("http://127.0.0.1:9/uploads/profile/u" + id + "-", 0), 0u);
    // The account keeps only the bare file name, so the part after the last slash must equal
    // Picture and also name the file in ProfileDir.
    std::string name = url.substr(url.rfind('/') + 1);
    EXPECT_EQ(TempDir::ReadAll(pages->ProfileDir() + "/" + name), TempDir::ReadAll(PELLINO_TEST_FIXTURE_DIR "/server/pixel.png"));
    EXPECT_EQ(store->GetAccount(std::stoll(id))->Picture, name);

    // Forged uploads: no session, another user's id, not a picture, too large.
    Open("c2", "sess-2");
    std::string other = RegisterMobile("c2", "9876543211", "secret123", "device-2");
    const std::string big(settings.MaxPictureBytes + 10, 'A');
    // The first three entries carry a good picture and differ only in who asks for whom, so they
    // can fail only on the match of session and UserId. The others come from the right user and
    // fail on the picture data.
    struct Case {
        std::vector<std::pair<std::string, std::string>> fields;
        std::string cookie;
    } forged[] = {
        {{{"ProfilePic", PngBase64()}, {"UserId", id}}, ""},
        {{{"ProfilePic", PngBase64()}, {"UserId", id}}, "pellino.session=sess-2"},
        {{{"ProfilePic", PngBase64()}, {"UserId", other}}, "pellino.session=sess-1"},
        {{{"ProfilePic", pellino::platform::Crypto::Base64Encode(std::string("GIF89a...."))}, {"UserId", id}}, "pellino.session=sess-1"},
        {{{"ProfilePic", big}, {"UserId", id}}, "pellino.session=sess-1"},
        {{{"ProfilePic", "%%%not base64"}, {"UserId", id}}, "pellino.session=sess-1"},
    };
    for (const auto& c : forged) {
        HttpResponse bad = pages->UploadProfilePic(Post("/api/UploadProfilePic", c.fields, c.cookie));
        EXPECT_NE(bad.status, 200);
        EXPECT_FALSE(Json::parse(bad.body)["Status"].get<bool>());
    }
    // Still the one file of the accepted upload: a refused one leaves nothing on disk, and the two
    // checks after it show that neither account's Picture moved.
    EXPECT_EQ(Files("profile"), 1u);
    EXPECT_EQ(store->GetAccount(std::stoll(id))->Picture, name);
    EXPECT_EQ(store->GetAccount(std::stoll(other))->Picture, "");
}

TEST_F(Web, KycUploadNeedsThreePicturesAndIsReadableOnlyByItsOwner) {
    // Only the third picture varies, so the refused and the accepted request are otherwise the
    // same.
    auto fields = [&](const std::string& back) {
        return std::vector<std::pair<std::string, std::string>>{{"UserId", id}, {"Name", "Asha"}, {"Address", "Street 1"},
                                                                {"PanCard", PngBase64()}, {"AdhaarCardFront", PngBase64()},
                                                                {"AdhaarCardBack", back}};
    };
    EXPECT_EQ(pages->Kyc(Post("/api/Kyc", fields("bm90IGEgcGljdHVyZQ=="))).status, 400);
    EXPECT_EQ(Files("kyc"), 0u);  // the two good pictures were removed again
    // A refused upload must not leave a record either; otherwise the good request below would be
    // answered 409 as pending.
    EXPECT_FALSE(store->KycOf(std::stoll(id)));
    HttpResponse ok = pages->Kyc(Post("/api/Kyc", fields(PngBase64())));
    ASSERT_EQ(ok.status, 200) << ok.body;
    Json data = Json::parse(ok.body)["Data"];
    EXPECT_EQ(data["KycStatus"], "Pending");
    EXPECT_EQ(pages->Kyc(Post("/api/Kyc", fields(PngBase64()))).status, 409);  // pending already
    std::string pan = data["PanCard"].get<std::string>();
    // The reply holds a full URL, while the handler takes a request path. The path is therefore
    // rebuilt from the file name.
    std::string path = "/uploads/kyc/" + pan.substr(pan.rfind('/') + 1);
    EXPECT_EQ(pages->KycFile(Get(path, {})).status, 200);
    EXPECT_EQ(pages->KycFile(Get(path, {}, "")).status, 403);
    Open("c2", "sess-2");
    RegisterMobile("c2", "9876543211", "secret123", "device-2");
    EXPECT_EQ(pages->KycFile(Get(path, {}, "pellino.session=sess-2")).status, 403);
    // The owner's cookie is sent and the name starts with the owner's own prefix, so a check of
    // the prefix alone would accept it. The steps up to the database have to be refused as not
    // found.
    EXPECT_EQ(pages->KycFile(Get("/uploads/kyc/u" + id + "-../../db.sqlite", {})).status, 404);
}

TEST_F(Web, TestPaymentCreditsThePlanOnceAsALedgerRow) {
    store->ReplacePlans({{3, "Starter", "99", 100, "100 chips"}});
    HttpResponse form = pages->Payment(Get("/payment/", {{"id", id}, {"planid", "3"}}, ""));
    ASSERT_EQ(form.status, 200);
    auto at = form.body.find("name=\"nonce\" value=\"");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 20 characters long, so at + 20 is the first character of the nonce,
    // which is 48 characters long. A change to the form's markup or the nonce length has to be
    // followed here.
    std::string nonce = form.body.substr(at + 20, 48);
    auto before = store->BalanceOf(std::stoll(id)).Coins;
    // As in a browser, the nonce travels in the body while id and planid stay in the URL's query,
    // so the query is added by hand.
    HttpRequest pay = Post("/payment/", {{"nonce", nonce}}, "");
    pay.query = {{"id", id}, {"planid", "3"}};
    EXPECT_EQ(pages->Payment(pay).status, 200);
    EXPECT_EQ(pages->Payment(pay).status, 400);  // the same form twice
    // The plan gives 100 chips and the store counts in hundredths: 100 * 100 = 10000. Two accepted
    // posts would have added 20000.
    EXPECT_EQ(store->BalanceOf(std::stoll(id)).Coins, before + 10000);
    // Asking for one row gives the newest, so the purchase comes back and not the older row from
    // registration.
    EXPECT_EQ(store->Ledger(std::stoll(id), 1)[0].Reason, "shop plan 3");
    EXPECT_EQ(pages->Payment(Get("/payment/", {{"id", id}, {"planid", "9"}}, "")).status, 404);
}

TEST_F(Web, LedgerPageOnlyForItsOwnerOrTheAdminAndEscaped) {
    // The name is written through the store, past the hub's calls, so the markup reaches the page
    // and its output has to turn '<' into "&lt;".
    store->UpdateProfile(std::stoll(id), std::string("<script>alert(1)</script>"), std::nullopt, std::nullopt);
    HttpResponse mine = pages->Ledger(Get("/user/ledger/", {{"userid", id}}));
    ASSERT_EQ(mine.status, 200);
    EXPECT_EQ(mine.body.find("<script>"), std::string::npos);
    EXPECT_NE(mine.body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(mine.body.find("welcome"), std::string::npos);
    EXPECT_EQ(pages->Ledger(Get("/user/ledger/", {{"userid", id}}, "")).status, 403);
    // A userid that is not a number gets the same 403 as a missing session, not an error of its
    // own.
    EXPECT_EQ(pages->Ledger(Get("/user/ledger/", {{"userid", "1' OR '1'='1"}})).status, 403);
}

TEST_F(Web, LedgerAsJsonCarriesTheRowsAndTheSameRefusals) {
    // Takes the request by value so it can add the accept header, the one thing that selects JSON
    // over the HTML page.
    auto asJson = [&](HttpRequest r) {
        r.headers.push_back({"accept", "application/json"});
        return pages->Ledger(r);
    };
    HttpResponse mine = asJson(Get("/user/ledger/", {{"userid", id}}));
    ASSERT_EQ(mine.status, 200);
    EXPECT_NE(mine.contentType.find("json"), std::string::npos);
    Json body = Json::parse(mine.body);
    EXPECT_TRUE(body["Status"].get<bool>());
    // The store is the measure for the page: the same number of rows, the same first row, Reason
    // sent as What, and the amount turned from stored units by ToWire.
    const auto rows = store->Ledger(std::stoll(id), 500);
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(body["Data"]["Rows"].size(), rows.size());
    EXPECT_EQ(body["Data"]["Rows"][0]["What"], rows[0].Reason);
    EXPECT_DOUBLE_EQ(body["Data"]["Rows"][0]["Amount"].get<double>(), ToWire(rows[0].Amount));
    // Another user's ledger, or no session: refused as data too, with nothing of the rows.
    HttpResponse other = asJson(Get("/user/ledger/", {{"userid", id}}, ""));
    EXPECT_EQ(other.status, 403);
    EXPECT_FALSE(Json::parse(other.body)["Status"].get<bool>());
    EXPECT_EQ(other.body.find("Rows"), std::string::npos);
}

TEST_F(Web, AdminApprovesKycAndWithdrawalsBehindItsOwnPassword) {
    // The request is put straight into the store, with file names that need not exist, as approval
    // is decided on the record alone.
    ASSERT_EQ(store->SubmitKyc({std::stoll(id), "Asha", "Street", "a.jpg", "b.jpg", "c.jpg", "", ""}, now), Outcome::Done);
    EXPECT_EQ(pages->Admin(Post("/admin/", {{"password", "wrong"}}, "")).status, 403);
    HttpResponse login = pages->Admin(Post("/admin/", {{"password", "admin-password-1"}}, ""));
    ASSERT_EQ(login.status, 200);
    std::string cookie;
    // Keeps the part before the first ';', as a browser does when it sends a cookie back.
    // "name=abc; Path=/" gives the cookie "name=abc", and the text after '=' gives the token
    // "abc".
    for (const auto& [k, v] : login.headers)
        if (k == "Set-Cookie") cookie = v.substr(0, v.find(';'));
    ASSERT_FALSE(cookie.empty());
    // The form token equals the cookie's value. The page wants it in the body as well, because a
    // browser attaches the cookie by itself but not the field.
    std::string token = cookie.substr(cookie.find('=') + 1);
    // Without the form token (another site posting the form), nothing happens.
    EXPECT_EQ(pages->Admin(Post("/admin/", {{"action", "kyc-approve"}, {"id", id}}, cookie)).status, 403);
    EXPECT_EQ(store->KycOf(std::stoll(id))->Status, "Pending");
    EXPECT_EQ(pages->Admin(Post("/admin/", {{"action", "kyc-approve"}, {"id", id}, {"csrf", token}}, cookie)).status, 200);
    EXPECT_EQ(store->KycOf(std::stoll(id))->Status, "Approved");
    // Disabling an account logs it out.
    pages->Admin(Post("/admin/", {{"action", "disable"}, {"id", id}, {"csrf", token}}, cookie));
    EXPECT_FALSE(store->GetAccount(std::stoll(id))->Active);
    // The logout goes out over the hub to c1, the connection the fixture opened, so the page and
    // the hub must share the same sessions.
    EXPECT_EQ(out.To("c1").back().Body["Method"], "n_logout");
    // Repeated wrong passwords are slowed down.
    for (int i = 0; i < 3; ++i) pages->Admin(Post("/admin/", {{"password", "wrong"}}, ""));
    // The right password is refused too, so the count of failures is looked at before the
    // password. The clock stands still here, and no waiting time passes between the attempts.
    EXPECT_EQ(pages->Admin(Post("/admin/", {{"password", "admin-password-1"}}, "")).status, 429);
}

TEST_F(Web, DeviceInfoOnlyForTheSessionsUser) {
    auto fields = std::vector<std::pair<std::string, std::string>>{{"UserId", id}, {"Installer", "x"}, {"DeviceModel", "PC"},
                                                                   {"DeviceName", "desk"}, {"Os", "Linux"}, {"Width", "1080"}, {"Height", "1920"}};
    EXPECT_EQ(pages->UpdateDeviceInfo(Post("/api/update-device-info", fields)).status, 200);
    EXPECT_EQ(pages->UpdateDeviceInfo(Post("/api/update-device-info", fields, "")).status, 403);
    // One row in the whole table: the accepted call wrote it and the refused one added none.
    EXPECT_EQ(Rows("devices"), 1);
}

#include "net/wire/RpcRecords.h"
#include "net/wire/WebRecords.h"

namespace {
// Names come in iteration order, so comparing two lists also compares the order wherever Json
// keeps it.
std::vector<std::string> KeysOf(const pellino::app::Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}
// Checks that a reply and the client's record T agree in both directions. The JSON of a default T
// supplies the expected names, which catches a member that is missing or extra. Reading the data
// into a record and writing it out again catches a value that changes on the way. A failed ASSERT
// leaves only this function, so the calling test goes on.
template <class T>
void ExpectWebRecord(const pellino::app::Json& data) {
    ASSERT_TRUE(data.is_object());
    EXPECT_EQ(KeysOf(data), KeysOf(pellino::app::ToJsonValue(T{})));
    T record;
    ASSERT_TRUE(pellino::app::RecordFromJson(data, record));
    EXPECT_EQ(pellino::app::ToJsonValue(record), data);
}
}  // namespace

TEST_F(Web, RepliesReadBackAsTheClientsRecords) {
    config.Maintenance.Enabled = true;
    config.Maintenance.StartDate = "2026-12-24T10:00:00";
    now = *pellino::server::ParseUtcDateTime(config.Maintenance.StartDate) + 60;  // inside the window
    auto authorize = pellino::app::Json::parse(pages->Authorize(Post("/api/authorize", {{"Width", "1"}, {"Height", "2"}}, "")).body);
    ExpectWebRecord<pellino::net::RpcResponseModel>(authorize);
    ExpectWebRecord<pellino::net::MaintenanceModel>(authorize["Data"]["MaintenanceModel"]);
    ExpectWebRecord<pellino::net::UpdateModel>(authorize["Data"]["ActiveAppVersion"]);
    // Only the names are compared at this level, since the two records nested in Data were read
    // back in full just above.
    EXPECT_EQ(KeysOf(authorize["Data"]), KeysOf(pellino::app::ToJsonValue(pellino::net::MaintenanceUpdateModel{})));
    auto upload = pellino::app::Json::parse(
        pages->UploadProfilePic(Post("/api/UploadProfilePic", {{"ProfilePic", PngBase64()}, {"UserId", id}})).body);
    ExpectWebRecord<pellino::net::UploadMediaModel>(upload["Data"]);
    auto kyc = pellino::app::Json::parse(pages->Kyc(Post("/api/Kyc", {{"UserId", id}, {"Name", "A"}, {"Address", "B"}, {"PanCard", PngBase64()},
                                                                       {"AdhaarCardFront", PngBase64()}, {"AdhaarCardBack", PngBase64()}})).body);
    ExpectWebRecord<pellino::net::KycModel>(kyc["Data"]);
}
