/*
 * Answers the plain HTTP side of the game server: JSON endpoints for the client, picture uploads,
 * and HTML pages for payment, ledger, rules, administration and development tools. Mount wraps the
 * handlers so that an exception becomes a 500 reply, and each handler then checks its form,
 * session or admin token before it touches the store. Uploads pass through SavePicture, whose file
 * names carry the owner's id, and KycFile later reads that id back to decide access. Admin tokens
 * and payment nonces are kept in maps with expiry times; payment nonces must be issued by a GET
 * before a POST can use them.
 */
#include "pages/WebPages.h"

#include <openssl/crypto.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pages/PictureCheck.h"
#include "platform/crypto/Crypto.h"
#include "rpc/RpcService.h"
#include "web/Router.h"

namespace pellino::server {

using platform::Crypto;
namespace fs = std::filesystem;

namespace {
// The common reply envelope. Callers pass nullptr as data when there is none, so the Data key is
// present in failures too.
std::string ApiReply(const std::string& method, bool status, const std::string& message, const Json& data) {
    Json r;
    r["Method"] = method;
    r["Status"] = status;
    r["ActionCode"] = 0;
    r["Message"] = message;
    r["Data"] = data;
    return r.dump();
}

// Only the title is escaped here. The body goes in as markup, so callers must put each outside
// value through HtmlEscape first.
std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
           "<title>" + HtmlEscape(title) + "</title><style>body{font-family:sans-serif;margin:1.5em;max-width:60em}"
           "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.3em .6em;text-align:left}"
           "button{padding:.4em 1em}</style></head><body><h1>" + HtmlEscape(title) + "</h1>" + body + "</body></html>";
}

// Gives 48 hex digits from 24 random bytes, or an empty string when no random bytes could be had.
// Callers must test for empty, since an empty token would be the same for everyone.
std::string RandomToken() {
    auto bytes = Crypto::RandomBytes(24);
    return bytes.empty() ? std::string() : Crypto::ToHex(bytes);
}

// At most 18 digits pass, and the largest such number is below the 64-bit limit of about 9.22e18,
// so std::stoll cannot throw on a string accepted here. Signs, spaces and the empty string are
// refused.
bool IsNumber(const std::string& s) {
    return !s.empty() && s.size() < 19 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// The size test must come first, because CRYPTO_memcmp reads a.size() bytes from both sides. The
// comparison itself takes the same time wherever the contents differ.
bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Writes a file completely or not at all.
bool WriteFile(const fs::path& path, std::string_view bytes, std::string& error) {
    // The temporary file sits beside the target, so the rename stays within one directory and
    // readers never see a half-written file under the final name.
    fs::path tmp = path;
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test brings out errors that appear only when buffered data is
        // flushed, such as a full disk.
        out.close();
        if (!out) {
            error = "cannot write " + tmp.string();
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        error = "cannot store " + path.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// An absent file gives nullopt, while an existing empty one gives an empty string; KycFile turns
// the former into a 404.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* kLudoRules =
    "<h2>Ludo</h2><ul><li>Each player has four pawns that start at home.</li>"
    "<li>A six brings a pawn out of home; a six also gives another roll.</li>"
    "<li>Pawns move clockwise by the number rolled; landing on an opponent's pawn sends it home, except on the safe cells.</li>"
    "<li>The first player to bring all pawns to the centre wins. In 1 Goti one pawn is enough, in 2 Goti two.</li>"
    "<li>Missing too many turns removes a player from an online game.</li></ul>";
const char* kSnakesRules =
    "<h2>Snakes and Ladders</h2><ul><li>Players move their token by the number rolled from cell 1 towards cell 100.</li>"
    "<li>A ladder's foot lifts the token to its top; a snake's head brings it down to its tail.</li>"
    "<li>The exact number is needed to land on 100; the first to get there wins.</li></ul>";
}  // namespace

WebPages::WebPages(Store& store, Sessions& sessions, EventHub& hub, const ServerConfig& config, std::string sessionCookie,
                   std::function<std::int64_t()> clock)
    : store_(store), sessions_(sessions), hub_(hub), config_(config), sessionCookie_(std::move(sessionCookie)),
      clock_(std::move(clock)) {}

std::string WebPages::ProfileDir() const { return (fs::path(config_.Settings.UploadDir) / "profile").string(); }
std::string WebPages::KycDir() const { return (fs::path(config_.Settings.UploadDir) / "kyc").string(); }

void WebPages::Mount(Router& router) {
    // Turns a member function into a route handler. An exception derived from std::exception is
    // logged with method and path, and the visitor gets only a general message. The handlers
    // capture this, so the WebPages object must outlive their use by the router.
    auto bind = [this](HttpResponse (WebPages::*fn)(const HttpRequest&)) {
        return [this, fn](const HttpRequest& r) {
            try {
                return (this->*fn)(r);
            } catch (const std::exception& e) {
                spdlog::error("web: {} {} failed: {}", r.method, r.path, e.what());
                return HttpResponse::Text(500, "Something went wrong");
            }
        };
    };
    router.Add("POST", "/api/authorize", bind(&WebPages::Authorize));
    router.Add("POST", "/api/update-device-info", bind(&WebPages::UpdateDeviceInfo));
    router.Add("POST", "/api/Kyc", bind(&WebPages::Kyc));
    router.Add("POST", "/api/UploadProfilePic", bind(&WebPages::UploadProfilePic));
    // Profile pictures are served straight from their directory with no session check. Identity
    // documents must not be added this way: they go through KycFile, which checks who is asking.
    router.ServeDirectory("/uploads/profile", ProfileDir());
    router.AddPrefix("GET", "/uploads/kyc", [kyc = bind(&WebPages::KycFile)](const HttpRequest& r, Respond respond) { respond(kyc(r)); });
    // The client's addresses end in a slash ("payment/?id=", "user/ledger/?userid=", "rules/?LUDO"):
    // a prefix route serves the page with and without it.
    auto page = [&](const char* method, const char* path, HttpResponse (WebPages::*fn)(const HttpRequest&)) {
        // Prefix routes answer through a callback, while the bound handler returns its reply, so
        // this lambda joins the two forms.
        router.AddPrefix(method, path, [handler = bind(fn)](const HttpRequest& r, Respond respond) { respond(handler(r)); });
    };
    // Both pages use GET to show their forms and POST to act on them, at the same address and in
    // the same handler.
    for (const char* method : {"GET", "POST"}) {
        page(method, "/payment", &WebPages::Payment);
        page(method, "/admin", &WebPages::Admin);
    }
    page("GET", "/user/ledger", &WebPages::Ledger);
    page("GET", "/rules", &WebPages::Rules);
    router.Add("GET", "/dev/outbox", bind(&WebPages::Outbox));
    router.Add("POST", "/api/push/register", bind(&WebPages::PushRegister));
    router.Add("GET", "/api/push/poll", bind(&WebPages::PushPoll));
    for (const char* method : {"GET", "POST"}) router.Add(method, "/dev/push", bind(&WebPages::DevPush));
}

// Gives the user of the request's session cookie, or nullopt without a cookie or a known session.
// Handlers compare this with the user id the client names and do not rely on that id alone.
std::optional<UserKey> WebPages::SessionUser(const HttpRequest& request) const {
    auto cookie = request.Cookie(sessionCookie_);
    return cookie ? sessions_.UserOfSession(*cookie) : std::nullopt;
}

// Returns the token itself instead of a yes or no, because AdminPage needs it for the hidden field
// of its forms. A token counts as expired from the very second stored with it. Expired entries are
// left in the map here and swept at the next successful login.
std::string WebPages::AdminToken(const HttpRequest& request) const {
    auto cookie = request.Cookie("pellino.admin");
    if (!cookie) return {};
    auto it = adminTokens_.find(*cookie);
    return it != adminTokens_.end() && it->second > clock_() ? *cookie : std::string();
}

// The password test makes an empty admin_password switch off admin rights in the other handlers as
// well, whatever tokens exist.
bool WebPages::IsAdmin(const HttpRequest& request) const { return !config_.AdminPassword.empty() && !AdminToken(request).empty(); }

// Needs no session: the reply holds just configuration, evaluated against the clock at each call.
HttpResponse WebPages::Authorize(const HttpRequest&) {
    const auto& m = config_.Maintenance;
    // Outside a maintenance the record is null: the client goes straight to its version check.
    Json mm = nullptr;
    if (m.ActiveAt(clock_())) {
        // Assigning the first key turns the null value into an object, so the client can tell the
        // two states apart by null alone.
        mm["IsForefull"] = m.Blocking;
        mm["Msg"] = m.Message;
        mm["AndroidVersion"] = m.AndroidVersion;
        mm["IosVersion"] = m.IosVersion;
        mm["StartDate"] = m.StartDate;
        mm["EndDate"] = m.EndDate;
    }
    Json up;
    up["IOSAppLink"] = m.IosLink;
    up["AndroidAppLink"] = m.AndroidLink;
    up["UpdatedAndroidAppVersion"] = m.AndroidLatest;
    up["UpdatedIOSAppVersion"] = m.IosLatest;
    up["IsForcefulUpdate"] = m.ForceUpdate;
    Json data;
    data["MaintenanceModel"] = mm;
    data["ActiveAppVersion"] = up;
    data["ScaleRatio"] = m.ScaleRatio;
    return HttpResponse::Json(ApiReply("authorize", true, "", data));
}

HttpResponse WebPages::UpdateDeviceInfo(const HttpRequest& request) {
    auto form = Form::Parse(request);
    if (!form) return HttpResponse::Json(ApiReply("update-device-info", false, "Malformed form", nullptr), 400);
    auto user = SessionUser(request);
    // The form's UserId must be the session's own user. A missing field becomes an empty string,
    // which equals no number and is refused.
    if (!user || form->Get("UserId").value_or("") != std::to_string(*user))
        return HttpResponse::Json(ApiReply("update-device-info", false, "Not allowed", nullptr), 403);
    // Reads a number leniently: "1080px" gives 1080, "-5" is clamped to 0 and "250000" to 100000.
    // Text without a leading number, or too large for an int, makes std::stoi throw and counts as
    // 0.
    auto num = [&](const char* key) {
        std::string v = form->Get(key).value_or("0");
        try {
            return std::clamp(std::stoi(v), 0, 100000);
        } catch (...) {
            return 0;
        }
    };
    auto text = [&](const char* key) { return form->Get(key).value_or("").substr(0, 200); };
    store_.SaveDeviceInfo(*user, text("Installer"), text("DeviceModel"), text("DeviceName"), text("Os"), num("Width"), num("Height"),
                          clock_());
    return HttpResponse::Json(ApiReply("update-device-info", true, "Device information saved", nullptr));
}

// Checks and stores one Base64 picture and returns its bare file name, without the directory. On
// failure it returns nullopt and sets error to a text fit for the client. The steps run from cheap
// to costly, and nothing is written until the contents have passed CheckPicture.
std::optional<std::string> WebPages::SavePicture(const std::string& dir, UserKey user, const std::string& base64, std::string& error) {
    std::string text = base64;
    // Data addresses and line breaks of Base64 writers are accepted.
    if (auto comma = text.find(','); text.rfind("data:", 0) == 0 && comma != std::string::npos) text = text.substr(comma + 1);
    // Spaces and line breaks are removed before the length test, so they do not count towards the
    // limit.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == ' '; }), text.end());
    // Base64 needs 4 characters for 3 bytes, so this refuses oversized text before the work of
    // decoding it. The extra 8 leaves room for rounding and padding: a limit of 3000001 bytes
    // allows 4000009 characters, and the encoding needs 4000004. The exact limit is tested on the
    // decoded bytes below.
    if (text.size() > config_.Settings.MaxPictureBytes * 4 / 3 + 8) {
        error = "The picture is too large";
        return std::nullopt;
    }
    auto bytes = Crypto::Base64Decode(text);
    if (!bytes || bytes->empty()) {
        error = "The picture could not be read";
        return std::nullopt;
    }
    // The view points into bytes and copies nothing, so bytes has to stay alive until WriteFile is
    // done.
    std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (view.size() > config_.Settings.MaxPictureBytes) {
        error = "The picture is too large";
        return std::nullopt;
    }
    auto info = CheckPicture(view);
    if (!info) {
        error = "Only PNG and JPEG pictures are accepted";
        return std::nullopt;
    }
    std::string token = RandomToken();
    if (token.empty()) {
        error = "Something went wrong";
        return std::nullopt;
    }
    std::error_code ec;
    // The result is not tested here: if the directory cannot be made, WriteFile fails and reports
    // it.
    fs::create_directories(dir, ec);
    // User 42 gets a name like "u42-", 24 hex digits, and an extension taken from the checked
    // contents, not from the client. KycFile relies on the "u<id>-" start to find the owner, so
    // the two must change together.
    std::string name = "u" + std::to_string(user) + "-" + token.substr(0, 24) + "." + info->Extension;
    if (!WriteFile(fs::path(dir) / name, view, error)) {
        // The detailed error names server paths, so it goes to the log and is then replaced by a
        // general text for the client.
        spdlog::error("upload: {}", error);
        error = "Something went wrong";
        return std::nullopt;
    }
    return name;
}

// The order is form, session, picture, profile: a malformed form gets 400 and a foreign or missing
// user id 403 before any picture is decoded.
HttpResponse WebPages::UploadProfilePic(const HttpRequest& request) {
    const std::string method = "UploadProfilePic";
    auto form = Form::Parse(request);
    if (!form) return HttpResponse::Json(ApiReply(method, false, "Malformed form", nullptr), 400);
    auto user = SessionUser(request);
    if (!user || form->Get("UserId").value_or("") != std::to_string(*user)) {
        spdlog::info("upload refused: no session for the named user");
        return HttpResponse::Json(ApiReply(method, false, "Not allowed", nullptr), 403);
    }
    std::string error;
    auto name = SavePicture(ProfileDir(), *user, form->Get("ProfilePic").value_or(""), error);
    if (!name) return HttpResponse::Json(ApiReply(method, false, error, nullptr), 400);
    // The file is already in place at this point, so the profile is not pointed at a picture that
    // failed to save.
    store_.UpdateProfile(*user, std::nullopt, std::nullopt, *name);
    // PublicUrl is joined without a separator and so has to end in a slash.
    std::string url = config_.Settings.PublicUrl + "uploads/profile/" + *name;
    Json data;
    data["ProfilePic"] = url;
    data["ProfilePicUrl"] = url;
    data["UserId"] = std::to_string(*user);
    return HttpResponse::Json(ApiReply(method, true, "Profile picture updated", data));
}

// Takes a user's name, address and three document pictures as one submission. The text fields and
// the state of an earlier submission are checked first, so a request that would be refused anyway
// writes no files.
HttpResponse WebPages::Kyc(const HttpRequest& request) {
    const std::string method = "Kyc";
    auto form = Form::Parse(request);
    if (!form) return HttpResponse::Json(ApiReply(method, false, "Malformed form", nullptr), 400);
    auto user = SessionUser(request);
    if (!user || form->Get("UserId").value_or("") != std::to_string(*user))
        return HttpResponse::Json(ApiReply(method, false, "Not allowed", nullptr), 403);
    std::string name = Trim(form->Get("Name").value_or("")), address = Trim(form->Get("Address").value_or(""));
    // The values are trimmed first, so a name made of spaces counts as empty. The limits are in
    // bytes, not letters.
    if (name.empty() || address.empty() || name.size() > 100 || address.size() > 500)
        return HttpResponse::Json(ApiReply(method, false, "Please fill the details!", nullptr), 400);
    auto existing = store_.KycOf(*user);
    // Only a rejected submission may be replaced; any other status is answered with 409 and named
    // in the message.
    if (existing && existing->Status != "Rejected")
        return HttpResponse::Json(ApiReply(method, false, "Your KYC is already " + existing->Status, nullptr), 409);
    ::pellino::server::Kyc k{*user, name, address, "", "", "", "", ""};
    // slots and fields run in parallel: entry i of one belongs to entry i of the other, so a new
    // document needs a place at the same position in both. The field names are spelled as they are
    // read from the form, which differs from the member names.
    std::string* slots[] = {&k.PanCard, &k.AadhaarFront, &k.AadhaarBack};
    const char* fields[] = {"PanCard", "AdhaarCardFront", "AdhaarCardBack"};
    std::vector<std::string> saved;
    for (int i = 0; i < 3; ++i) {
        std::string error;
        // All three pictures are required: a missing field becomes empty text, which SavePicture
        // refuses as unreadable.
        auto file = SavePicture(KycDir(), *user, form->Get(fields[i]).value_or(""), error);
        if (!file) {
            std::error_code ec;
            // A later picture failed, so the earlier ones are removed again. If the second is
            // refused, saved holds just the first name. Removal errors are ignored, because the
            // client needs to hear about the picture.
            for (const auto& f : saved) fs::remove(fs::path(KycDir()) / f, ec);
            return HttpResponse::Json(ApiReply(method, false, std::string(fields[i]) + ": " + error, nullptr), 400);
        }
        saved.push_back(*file);
        *slots[i] = *file;
    }
    // The store has the last word: it may still refuse although the status looked free above, and
    // that is answered with 409 too.
    if (store_.SubmitKyc(k, clock_()) != Outcome::Done)
        return HttpResponse::Json(ApiReply(method, false, "Your KYC is already submitted", nullptr), 409);
    Json data;
    data["UserId"] = std::to_string(*user);
    data["Name"] = k.Name;
    data["Address"] = k.Address;
    // These addresses lead to KycFile, so opening them takes the owner's session or an admin
    // token.
    data["PanCard"] = config_.Settings.PublicUrl + "uploads/kyc/" + k.PanCard;
    data["AdhaarCardFront"] = config_.Settings.PublicUrl + "uploads/kyc/" + k.AadhaarFront;
    data["AdhaarCardBack"] = config_.Settings.PublicUrl + "uploads/kyc/" + k.AadhaarBack;
    data["KycStatus"] = "Pending";
    return HttpResponse::Json(ApiReply(method, true, "KYC submitted", data));
}

HttpResponse WebPages::KycFile(const HttpRequest& request) {
    // Identity documents: only for their owner's session or the admin.
    std::string name = request.path.substr(request.path.rfind('/') + 1);
    // For "u42-ab.png" the dash is at index 3, and the characters between it and the leading u
    // give the owner, "42".
    auto dash = name.find('-');
    // Only the part after the last slash is used, and names containing ".." are refused, which
    // keeps the path inside the KYC directory. A name of the wrong shape gets 404 before any
    // session is looked at.
    if (name.empty() || name[0] != 'u' || dash == std::string::npos || name.find("..") != std::string::npos)
        return HttpResponse::Text(404, "Not found");
    auto user = SessionUser(request);
    bool owner = user && name.substr(1, dash - 1) == std::to_string(*user);
    // The refusal comes before the file is read, so a stranger gets the same 403 whether or not
    // the document exists.
    if (!owner && !IsAdmin(request)) return HttpResponse::Text(403, "Forbidden");
    auto bytes = ReadFile(fs::path(KycDir()) / name);
    if (!bytes) return HttpResponse::Text(404, "Not found");
    HttpResponse r;
    r.contentType = Router::ContentTypeFor(name);
    r.body = std::move(*bytes);
    // Keeps browsers and shared caches from storing a copy of an identity document.
    r.headers.push_back({"Cache-Control", "private, no-store"});
    return r;
}

// GET shows the account, the plan and a form with a fresh nonce; POST redeems that nonce and
// credits the plan. Both look up account and plan first and answer 404 if either is unknown.
HttpResponse WebPages::Payment(const HttpRequest& request) {
    auto form = Form::Parse(request);
    // The plan and account come from the address for the page and its form alike.
    std::string id = request.Query("id").value_or(""), planId = request.Query("planid").value_or("");
    auto account = IsNumber(id) ? store_.GetAccount(std::stoll(id)) : std::nullopt;
    std::optional<Plan> plan;
    for (const auto& p : store_.Plans())
        if (std::to_string(p.Id) == planId) plan = p;
    if (!account || !plan) return HttpResponse::Html(Page("Payment", "<p>Unknown account or plan.</p>"), 404);
    std::int64_t now = clock_();
    std::string who = "<p>Account: " + HtmlEscape(account->Name) + " (" + HtmlEscape(std::to_string(account->Id)) + ")</p>";
    std::string what = "<p>Plan: " + HtmlEscape(plan->Name) + ", " + HtmlEscape(std::to_string(plan->Coins)) + " chips for &#8377;" +
                       HtmlEscape(plan->Price) + "</p>";
    if (request.method == "POST") {
        std::string nonce = form->Get("nonce").value_or("");
        auto it = paymentNonces_.find(nonce);
        // An unknown, already used or expired nonce gets the same answer.
        if (it == paymentNonces_.end() || it->second < now)
            return HttpResponse::Html(Page("Payment", "<p>This payment form has expired or was already used.</p>"), 400);
        // Erased before the purchase, so sending the same form again cannot credit the plan a
        // second time. The nonce is spent even if BuyPlan refuses, and the page must then be
        // opened anew.
        paymentNonces_.erase(it);
        // The nonce also goes into the payment reference, which ties the purchase to the one form
        // it came from.
        Outcome o = store_.BuyPlan(account->Id, plan->Id, "test-" + nonce, now);
        if (o != Outcome::Done) return HttpResponse::Html(Page("Payment", "<p>The payment could not be completed.</p>"), 400);
        spdlog::info("test payment: plan {} credited to user {}", plan->Id, account->Id);
        return HttpResponse::Html(Page("Payment complete", who + what + "<p>The chips have been added. You can close this page.</p>"));
    }
    // Expired nonces are swept whenever a new form is shown, which keeps forms that were never
    // submitted from piling up.
    for (auto i = paymentNonces_.begin(); i != paymentNonces_.end();) i = i->second < now ? paymentNonces_.erase(i) : std::next(i);
    std::string nonce = RandomToken();
    if (nonce.empty()) return HttpResponse::Html(Page("Payment", "<p>Something went wrong.</p>"), 500);
    // The form is good for 15 minutes: a nonce issued at 1000 is accepted up to and including
    // 1900.
    paymentNonces_[nonce] = now + 900;
    // The form repeats id and planid in its action address, because the POST reads them from there
    // and not from its fields.
    std::string body = who + what +
                       "<p>This is the development server's test payment page: no money is taken.</p>"
                       "<form method=\"post\" action=\"/payment/?id=" + HtmlEscape(id) + "&amp;planid=" + HtmlEscape(planId) +
                       "\"><input type=\"hidden\" name=\"nonce\" value=\"" + HtmlEscape(nonce) +
                       "\"><button type=\"submit\">Pay (test)</button></form>";
    return HttpResponse::Html(Page("Payment", body));
}

// Shows the last steps of an account's balances as an HTML table or as JSON. Both forms share the
// access check, the account lookup and the limit of 500 rows, so a new column has to be added in
// both branches.
HttpResponse WebPages::Ledger(const HttpRequest& request) {
    std::string id = request.Query("userid").value_or("");
    // The same page as data for the desktop client's own ledger view ("Accept: application/json").
    const bool json = request.Header("accept").find("application/json") != std::string::npos;
    auto user = SessionUser(request);
    // Access is decided before the account is looked up, so a visitor without rights cannot learn
    // from the reply which ids exist.
    bool allowed = (user && std::to_string(*user) == id) || IsAdmin(request);
    if (!allowed) {
        if (json) return HttpResponse::Json(ApiReply("ledger", false, "Please open your ledger from the game.", nullptr), 403);
        return HttpResponse::Html(Page("Ledger", "<p>Please open your ledger from the game.</p>"), 403);
    }
    // An admin may ask for any id, so it can still be empty or no number here; IsNumber keeps
    // std::stoll from throwing.
    auto account = IsNumber(id) ? store_.GetAccount(std::stoll(id)) : std::nullopt;
    if (!account) {
        if (json) return HttpResponse::Json(ApiReply("ledger", false, "Unknown account.", nullptr), 404);
        return HttpResponse::Html(Page("Ledger", "<p>Unknown account.</p>"), 404);
    }
    Balances b = store_.BalanceOf(account->Id);
    if (json) {
        Json data;
        data["Name"] = account->Name;
        data["Coins"] = ToWire(b.Coins);
        data["FunCoins"] = ToWire(b.FunCoins);
        // Set to an array up front, so an account without entries gives an empty list and not a
        // missing key.
        data["Rows"] = Json::array();
        for (const auto& r : store_.Ledger(account->Id, 500)) {
            Json row;
            row["At"] = FormatDate(r.At);
            row["Balance"] = r.Kind == Currency::Coins ? "Chips" : "Fun chips";
            row["Amount"] = ToWire(r.Amount);
            row["After"] = ToWire(r.BalanceAfter);
            row["What"] = r.Reason;
            row["Reference"] = r.Reference;
            data["Rows"].push_back(row);
        }
        HttpResponse r = HttpResponse::Json(ApiReply("ledger", true, "", data));
        r.headers.push_back({"Cache-Control", "private, no-store"});
        return r;
    }
    char balance[128];
    // snprintf is bounded by the buffer size, so an unusually long number would be cut off and not
    // written past the end.
    std::snprintf(balance, sizeof balance, "<p>Chips: %.2f &middot; Fun chips: %.2f</p>", ToWire(b.Coins), ToWire(b.FunCoins));
    std::string rows;
    for (const auto& r : store_.Ledger(account->Id, 500)) {
        char amount[64], after[64];
        // The plus flag shows the direction of each entry: a credit reads "+50.00" and a debit
        // "-20.00".
        std::snprintf(amount, sizeof amount, "%+.2f", ToWire(r.Amount));
        std::snprintf(after, sizeof after, "%.2f", ToWire(r.BalanceAfter));
        // Amounts are formatted numbers and need no escaping; reason and reference are free text
        // and do.
        rows += "<tr><td>" + HtmlEscape(FormatDate(r.At)) + "</td><td>" + (r.Kind == Currency::Coins ? "Chips" : "Fun chips") +
                "</td><td>" + amount + "</td><td>" + after + "</td><td>" + HtmlEscape(r.Reason) + "</td><td>" +
                HtmlEscape(r.Reference) + "</td></tr>";
    }
    std::string body = "<p>" + HtmlEscape(account->Name) + "</p>" + balance +
                       "<table><tr><th>When (UTC)</th><th>Balance</th><th>Amount</th><th>After</th><th>What</th><th>Reference</th></tr>" +
                       rows + "</table>";
    return HttpResponse::Html(Page("Ledger", body));
}

HttpResponse WebPages::Rules(const HttpRequest& request) {
    // The client appends "?LUDO" or "?SNAKE_AND_LADDERS".
    std::string game = request.query.empty() ? std::string() : request.query.front().first;
    // Only the exact, case-sensitive names select one game. Anything else, including no query,
    // shows both sets of rules, and the requested name is never echoed into the page.
    std::string body = game == "SNAKE_AND_LADDERS" ? kSnakesRules : game == "LUDO" ? kLudoRules : std::string(kLudoRules) + kSnakesRules;
    return HttpResponse::Html(Page("Game Rules", body));
}

HttpResponse WebPages::Outbox(const HttpRequest& request) {
    // The stand-in for SMS and mail shows codes; off a loopback address only the admin sees it.
    if (!config_.IsLoopback() && !IsAdmin(request)) return HttpResponse::Html(Page("Outbox", "<p>Forbidden.</p>"), 403);
    std::string rows;
    // Shows up to 100 messages, with target and text escaped because both may hold text that users
    // entered.
    for (const auto& m : store_.Outbox(100))
        rows += "<tr><td>" + HtmlEscape(FormatDate(m.At)) + "</td><td>" + HtmlEscape(m.Target) + "</td><td>" + HtmlEscape(m.Text) +
                "</td></tr>";
    return HttpResponse::Html(Page("Development outbox",
                                   "<p>Messages the server would send by SMS or mail.</p><table><tr><th>When (UTC)</th><th>To</th>"
                                   "<th>Message</th></tr>" + rows + "</table>"));
}

// Success is answered with a bare object holding Token, while failures use the ApiReply envelope,
// so a client has to look at the status code or at the keys. PushPoll follows the same pattern.
HttpResponse WebPages::PushRegister(const HttpRequest& request) {
    auto form = Form::Parse(request);
    if (!form) return HttpResponse::Json(ApiReply("push-register", false, "Malformed form", nullptr), 400);
    auto token = push_.Register(form->Get("DeviceId").value_or("").substr(0, 200));
    if (!token) return HttpResponse::Json(ApiReply("push-register", false, "No token could be made", nullptr), 500);
    Json r;
    r["Token"] = *token;
    return HttpResponse::Json(r.dump());
}

HttpResponse WebPages::PushPoll(const HttpRequest& request) {
    auto messages = push_.Take(request.Query("token").value_or(""));
    // An unknown token is an error, 404, whereas a known token with nothing waiting gets 200 and
    // an empty list.
    if (!messages) return HttpResponse::Json(ApiReply("push-poll", false, "Unknown token", nullptr), 404);
    Json list = Json::array();
    for (const auto& m : *messages) {
        Json item;
        item["Title"] = m.Title;
        item["Body"] = m.Body;
        item["jsondata"] = m.JsonData;
        list.push_back(item);
    }
    Json r;
    r["Messages"] = list;
    return HttpResponse::Json(r.dump());
}

// GET shows the form; POST sends one message and shows the form again with a notice, so several
// can be sent in a row.
HttpResponse WebPages::DevPush(const HttpRequest& request) {
    // Like the outbox: a development page, off a loopback address for the admin only.
    if (!config_.IsLoopback() && !IsAdmin(request)) return HttpResponse::Html(Page("Push", "<p>Forbidden.</p>"), 403);
    std::string notice;
    if (request.method == "POST") {
        auto form = Form::Parse(request);
        if (!form) return HttpResponse::Html(Page("Push", "<p>Malformed form.</p>"), 400);
        std::string token = form->Get("Token").value_or("");
        const std::string user = form->Get("UserId").value_or("");
        // A token given directly wins. The user id is looked up only when the token field is
        // empty, and a user without a registered token leaves it empty, which leads to the 404
        // below if Send refuses it.
        if (token.empty() && IsNumber(user)) token = store_.PushTokenOf(std::stoll(user)).value_or("");
        // Each part is cut to its own byte limit without an error, so an overlong jsondata arrives
        // truncated and may no longer parse.
        PushMessages::Message m{form->Get("Title").value_or("").substr(0, 200), form->Get("Body").value_or("").substr(0, 2000),
                                form->Get("jsondata").value_or("").substr(0, 4000)};
        if (push_.Send(token, std::move(m))) {
            notice = "<p>Sent.</p>";
        } else {
            return HttpResponse::Html(Page("Push", "<p>No device is registered under that user or token.</p>"), 404);
        }
    }
    return HttpResponse::Html(Page("Development push",
                                   notice + "<p>Sends a notification to a user's device (the token it registered with "
                                   "updatefcmtoken) or to a token.</p><form method=\"post\" action=\"/dev/push\">"
                                   "<p><input name=\"UserId\" placeholder=\"user id\"> or <input name=\"Token\" placeholder=\"token\"></p>"
                                   "<p><input name=\"Title\" placeholder=\"title\"></p><p><textarea name=\"Body\" placeholder=\"message\">"
                                   "</textarea></p><p><input name=\"jsondata\" placeholder=\"jsondata\"></p>"
                                   "<button type=\"submit\">Send</button></form>"));
}

// Builds the whole administration page from the store's pending lists at each call. The token must
// be the live admin token, since each form on the page carries it; after a login that is the new
// one, which the request's cookie does not hold yet.
HttpResponse WebPages::AdminPage(const std::string& token, const std::string& notice) {
    // Forms carry the admin token as well as the cookie, so another site cannot post them.
    auto form = [&](const std::string& action, const std::string& id, const char* label) {
        // The label goes in unescaped because callers pass fixed words; token, action and id are
        // escaped.
        return "<form method=\"post\" action=\"/admin/\" style=\"display:inline\"><input type=\"hidden\" name=\"csrf\" value=\"" +
               HtmlEscape(token) + "\"><input type=\"hidden\" name=\"action\" value=\"" + HtmlEscape(action) +
               "\"><input type=\"hidden\" name=\"id\" value=\"" + HtmlEscape(id) + "\"><input name=\"remark\" placeholder=\"remark\">"
               "<button type=\"submit\">" + label + "</button></form> ";
    };
    std::string body = notice.empty() ? "" : "<p><b>" + HtmlEscape(notice) + "</b></p>";
    body += "<h2>Identity verification</h2><table><tr><th>User</th><th>Name</th><th>Address</th><th>Documents</th><th></th></tr>";
    // Identity checks are decided by user id, while withdrawals and gift claims below use their
    // own ids. Admin hands the number to a different store method for each action, so the two
    // kinds must not be mixed up.
    for (const auto& k : store_.PendingKyc()) {
        std::string id = std::to_string(k.User);
        body += "<tr><td>" + HtmlEscape(id) + "</td><td>" + HtmlEscape(k.Name) + "</td><td>" + HtmlEscape(k.Address) + "</td><td>";
        for (const auto& f : {k.PanCard, k.AadhaarFront, k.AadhaarBack})
            body += "<a href=\"/uploads/kyc/" + HtmlEscape(f) + "\">" + HtmlEscape(f) + "</a><br>";
        body += "</td><td>" + form("kyc-approve", id, "Approve") + form("kyc-reject", id, "Reject") + "</td></tr>";
    }
    body += "</table><h2>Withdrawals</h2><table><tr><th>#</th><th>User</th><th>Type</th><th>Account</th><th>Amount</th>"
            "<th>Charges</th><th>Requested</th><th></th></tr>";
    for (const auto& w : store_.PendingWithdrawals()) {
        std::string id = std::to_string(w.Id);
        const auto& r = w.Request;
        // The columns shown depend on the type: UPI shows Upi, BANK shows holder, account number
        // and Ifsc, and any other type falls back to PaytmNo.
        std::string account = r.Type == "UPI" ? r.Upi : r.Type == "BANK" ? r.HolderName + " " + r.AccountNumber + " " + r.Ifsc : r.PaytmNo;
        char amount[64], charges[64];
        std::snprintf(amount, sizeof amount, "%.2f", ToWire(r.Amount));
        // Charge and Gst are added into one column: 5.00 and 0.90 show as 5.90.
        std::snprintf(charges, sizeof charges, "%.2f", ToWire(r.Charge + r.Gst));
        body += "<tr><td>" + HtmlEscape(id) + "</td><td>" + HtmlEscape(std::to_string(w.User)) + "</td><td>" + HtmlEscape(r.Type) +
                "</td><td>" + HtmlEscape(account) + "</td><td>" + amount + "</td><td>" + charges + "</td><td>" +
                HtmlEscape(FormatDate(w.RequestedAt)) + "</td><td>" + form("withdraw-approve", id, "Approve") +
                form("withdraw-reject", id, "Reject") + "</td></tr>";
    }
    body += "</table><h2>Gift claims</h2><table><tr><th>#</th><th>User</th><th>Gift</th><th>Cost</th><th>Requested</th><th></th></tr>";
    for (const auto& c : store_.PendingClaims()) {
        std::string id = std::to_string(c.Id);
        body += "<tr><td>" + HtmlEscape(id) + "</td><td>" + HtmlEscape(std::to_string(c.User)) + "</td><td>" + HtmlEscape(c.Item.Name) +
                "</td><td>" + HtmlEscape(std::to_string(c.Item.Cost)) + "</td><td>" + HtmlEscape(FormatDate(c.RequestedAt)) + "</td><td>" +
                form("claim-approve", id, "Approve") + form("claim-reject", id, "Reject") + "</td></tr>";
    }
    body += "</table><h2>Accounts</h2><form method=\"post\" action=\"/admin/\"><input type=\"hidden\" name=\"csrf\" value=\"" +
            HtmlEscape(token) + "\"><input type=\"hidden\" name=\"action\" value=\"disable\"><input name=\"id\" placeholder=\"user id\">"
            "<button type=\"submit\">Disable account</button></form>"
            "<p><a href=\"/dev/outbox\">Development outbox</a></p>";
    HttpResponse r = HttpResponse::Html(Page("Administration", body));
    // The page holds the form token and users' account details, so no copy may be kept in a cache.
    r.headers.push_back({"Cache-Control", "no-store"});
    return r;
}

// Runs in two stages. Without a valid admin token only a login is possible; with one, a POST
// carrying an action is checked, carried out and answered with the refreshed page.
HttpResponse WebPages::Admin(const HttpRequest& request) {
    if (config_.AdminPassword.empty())
        return HttpResponse::Html(Page("Administration", "<p>The admin page is switched off (no admin_password).</p>"), 403);
    std::int64_t now = clock_();
    std::string token = AdminToken(request);
    // A malformed POST leaves form empty and is then treated like a GET, which shows the login
    // form or the plain page.
    auto form = request.method == "POST" ? Form::Parse(request) : std::optional<Form>();
    static const std::string loginForm =
        "<form method=\"post\" action=\"/admin/\"><input type=\"password\" name=\"password\" autocomplete=\"current-password\">"
        "<button type=\"submit\">Log in</button></form>";
    if (token.empty()) {
        if (!form || !form->Get("password")) return HttpResponse::Html(Page("Administration", loginForm));
        const std::string key = "admin:" + request.remoteAddress;
        // The wait is tested before the password, so during it even the right password is refused.
        // Attempts are counted per remote address.
        if (int wait = adminThrottle_.RetryAfter(key, now); wait > 0)
            return HttpResponse::Html(Page("Administration", "<p>Too many attempts. Try again in " + std::to_string(wait) + " seconds.</p>"), 429);
        if (!SameSecret(*form->Get("password"), config_.AdminPassword)) {
            adminThrottle_.Failure(key, now);
            spdlog::warn("admin: failed login from {}", request.remoteAddress);
            return HttpResponse::Html(Page("Administration", "<p>Wrong password.</p>" + loginForm), 403);
        }
        adminThrottle_.Success(key);
        std::string fresh = RandomToken();
        if (fresh.empty()) return HttpResponse::Html(Page("Administration", "<p>Something went wrong.</p>"), 500);
        // Expired tokens are swept here, so the map grows only with logins made within about the
        // last hour.
        for (auto i = adminTokens_.begin(); i != adminTokens_.end();) i = i->second < now ? adminTokens_.erase(i) : std::next(i);
        // The 3600 seconds match Max-Age in the cookie below. If one changes, the other must too,
        // or the browser and the server will disagree about when the login ends.
        adminTokens_[fresh] = now + 3600;
        HttpResponse r = AdminPage(fresh, "Logged in");
        // HttpOnly hides the token from scripts and SameSite=Strict keeps it off requests coming
        // from other sites. Secure is added only when the request itself was secure, as browsers
        // may refuse such a cookie over plain http.
        r.headers.push_back({"Set-Cookie", "pellino.admin=" + fresh + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=3600" +
                                               std::string(request.secure ? "; Secure" : "")});
        return r;
    }
    if (!form || !form->Get("action")) return AdminPage(token, "");
    // The hidden field must equal the token from the cookie. This comes before the action is
    // looked at, so a forged post changes nothing.
    if (!SameSecret(form->Get("csrf").value_or(""), token)) return HttpResponse::Html(Page("Administration", "<p>Forbidden.</p>"), 403);
    std::string action = *form->Get("action"), id = Trim(form->Get("id").value_or("")), remark = form->Get("remark").value_or("");
    if (!IsNumber(id)) return AdminPage(token, "Please give a number");
    std::int64_t n = std::stoll(id);
    // Stays NotFound for an unknown action and for disabling an account that does not exist, so
    // both end in the "Not found" notice.
    Outcome o = Outcome::NotFound;
    if (action == "kyc-approve" || action == "kyc-reject") {
        // The comparison supplies the approve flag: "kyc-approve" passes true and "kyc-reject"
        // false. The withdrawal and claim branches work alike.
        o = store_.DecideKyc(n, action == "kyc-approve", remark.substr(0, 200), now);
    } else if (action == "withdraw-approve" || action == "withdraw-reject") {
        o = store_.DecideWithdrawal(n, action == "withdraw-approve", remark.substr(0, 200), now);
    } else if (action == "claim-approve" || action == "claim-reject") {
        o = store_.DecideClaim(n, action == "claim-approve", remark.substr(0, 200), now);
    } else if (action == "disable") {
        // The outcome is set here without a result from the hub, so the account's existence has to
        // be tested first.
        if (store_.GetAccount(n)) {
            hub_.DisableAccount(n, "Your account has been disabled. Please contact support.");
            o = Outcome::Done;
        }
    }
    spdlog::info("admin: {} {} -> {}", action, n, o == Outcome::Done ? "done" : "refused");
    // The page is built after the decision, so its lists are read anew from the store. An outcome
    // other than Done or NotFound is shown as already decided.
    return AdminPage(token, o == Outcome::Done ? "Done" : o == Outcome::NotFound ? "Not found" : "Already decided");
}

}  // namespace pellino::server
