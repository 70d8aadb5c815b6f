/*
 * Plays the part of the Facebook and Google sign-in services with an authorisation-code flow bound
 * by PKCE, keeping everything in memory. AuthorizePage shows a form and, once it is submitted,
 * stores a code and redirects the browser to the client with it. Token trades that code and its
 * verifier for an access token, which Bearer then resolves for the profile requests. The codes and
 * tokens live in two maps shared by the handlers, and expired entries are swept out when a later
 * request needs the maps. The remaining helpers build the pages, the stable user ids and the
 * generated portraits.
 */
#include "pages/TestSignIn.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>

#include "pages/PictureCheck.h"
#include "platform/crypto/Crypto.h"
#include "web/Router.h"

namespace pellino::server {

using platform::Crypto;
using OJson = nlohmann::ordered_json;

namespace {

// Applied to each of the two maps separately. A full map refuses new entries rather than dropping
// live ones.
constexpr std::size_t kMaxLive = 10000;  // codes or tokens kept at once
constexpr std::size_t kMaxNameLength = 40;
constexpr std::size_t kMaxEmailLength = 120;

// The parameter is unsigned char because std::tolower is undefined for negative char values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Text of white space alone gives an empty string. For "  Ann ", b is 2 and e is 4, so three
// characters are kept.
std::string TrimText(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Returns the 32 raw bytes, not hex, or an empty string when the digest fails.
std::string Sha256(std::string_view data) {
    std::array<unsigned char, 32> digest{};
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1 || len != digest.size()) return {};
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// CRYPTO_memcmp takes the same time wherever the first difference lies. It needs equal lengths,
// hence the size test first.
bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Gives 64 hex digits, or an empty string when the random source fails; callers must test for that
// before using it as a key.
std::string RandomSecret() {
    auto bytes = Crypto::RandomBytes(32);
    return bytes.size() == 32 ? Crypto::ToHex(bytes) : std::string();
}

// Leaves only the unreserved URL characters as they are, so "a b" becomes "a%20b". The unsigned
// loop variable keeps the index c >> 4 within 0 to 15.
std::string UrlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// A missing form, a missing field and an empty field all come out as an empty string, so callers
// need only one test.
std::string Field(const std::optional<Form>& form, const char* name) {
    if (!form) return {};
    return form->Get(name).value_or(std::string());
}

// A rough test of shape: one "@" with something on both sides and no blanks, angle brackets or
// quotes. "a@b" passes, "a@" and "a@b@c" do not.
bool LooksLikeEmail(const std::string& s) {
    auto at = s.find('@');
    return at != std::string::npos && at > 0 && at + 1 < s.size() && s.find('@', at + 1) == std::string::npos &&
           s.find_first_of(" \t<>\"") == std::string::npos;
}

// The title, the form's look and the error replies of each provider.
struct Provider {
    std::string Name;   // "facebook" or "google"
    std::string Title;  // shown on the page
    std::string Path;   // the authorisation page's path
    std::string Accent;
};
const Provider kFacebook{"facebook", "Sign in with Facebook (test)", "/dev/facebook/dialog/oauth", "#1877f2"};
const Provider kGoogle{"google", "Sign in with Google (test)", "/dev/google/auth", "#1a73e8"};
// Any name other than "google" selects Facebook. The reference stays valid because both records
// are namespace constants.
const Provider& ProviderOf(const std::string& name) { return name == "google" ? kGoogle : kFacebook; }

// Facebook clients get a nested object with a numeric code, 190 for a bad token and 100 for the
// rest; Google clients get the flat OAuth pair of error and description.
HttpResponse JsonError(const std::string& provider, int status, const std::string& code, const std::string& message) {
    OJson j;
    if (provider == "facebook") {
        j["error"] = {{"message", message}, {"type", "OAuthException"}, {"code", code == "invalid_token" ? 190 : 100}};
    } else {
        j["error"] = code;
        j["error_description"] = message;
    }
    return HttpResponse::Json(j.dump(), status);
}

// The body goes in as markup, so callers must already have escaped any text from the request in
// it.
std::string PageHtml(const Provider& p, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
           "<title>" + HtmlEscape(p.Title) + "</title><style>"
           "body{font-family:sans-serif;background:#f0f2f5;margin:0;display:flex;justify-content:center}"
           ".card{background:#fff;margin:3em 1em;padding:1.5em 2em;border-radius:12px;box-shadow:0 2px 12px #0002;max-width:26em;width:100%}"
           "h1{font-size:1.3em;color:" + p.Accent + "}label{display:block;margin:.8em 0 .2em;font-weight:bold}"
           "input{width:100%;box-sizing:border-box;padding:.5em;font-size:1em;border:1px solid #ccd;border-radius:6px}"
           "button{margin-top:1.2em;padding:.6em 1.4em;font-size:1em;border-radius:6px;border:0;cursor:pointer}"
           ".allow{background:" + p.Accent + ";color:#fff}.cancel{background:#e4e6eb;margin-left:.6em}"
           ".error{color:#b00020}.note{color:#555;font-size:.9em}</style></head><body><div class=\"card\"><h1>" +
           HtmlEscape(p.Title) + "</h1>" + body + "</div></body></html>";
}

// Extends an existing query with "&" and starts one with "?" otherwise. The url must have no
// fragment, or the query would land inside it; IsLoopbackRedirect refuses "#" for that reason.
std::string WithQuery(const std::string& url, const std::string& query) {
    return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

// A PNG with stored (uncompressed) deflate blocks: valid for every reader, no library needed.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The inversions at both ends let a caller pass an earlier result as crc and continue the sum
    // over more bytes.
    crc = ~crc;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, as PNG and the zlib trailer require: 258 is written 00 00 01 02.
void PutU32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// The length field counts the data alone, while the checksum covers type and data, which is why
// the two are joined first. The type must have at least four characters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    PutU32(out, Crc32(typed));
}

// Wraps raw bytes as a zlib stream: a two-byte header, stored blocks and an Adler-32 checksum of
// the uncompressed data.
std::string Zlib(const std::string& raw) {
    std::string out = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    // Adler-32 keeps two sums modulo 65521. Reducing at each byte prevents overflow; the single
    // byte 97 gives a = 98 and b = 98.
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t pos = 0;
    // A stored block has a 16-bit length, so longer data is split: 120200 bytes become blocks of
    // 65535 and 54665. The do-while still writes one final block for empty input.
    do {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        out.push_back(static_cast<char>(last ? 1 : 0));
        // The block length is little-endian and followed by its bitwise complement, unlike the
        // big-endian checksum at the end.
        out.push_back(static_cast<char>(n & 0xFF));
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(~n & 0xFF));
        out.push_back(static_cast<char>((~n >> 8) & 0xFF));
        out.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    PutU32(out, (b << 16) | a);
    return out;
}

}  // namespace

// Time comes only from the given clock, in seconds, so the expiry times and the tests against them
// share one source.
TestSignIn::TestSignIn(TestSignInSettings settings, std::function<std::int64_t()> clock)
    : settings_(std::move(settings)), clock_(std::move(clock)) {}

void TestSignIn::Mount(Router& router) {
    // Wraps a handler so that an exception is logged with its detail while the client gets only a
    // plain 500 reply.
    auto guard = [](auto fn) {
        return [fn](const HttpRequest& r) {
            try {
                return fn(r);
            } catch (const std::exception& e) {
                spdlog::error("test sign-in: {} {} failed: {}", r.method, r.path, e.what());
                return HttpResponse::Text(500, "Something went wrong");
            }
        };
    };
    for (const Provider* p : {&kFacebook, &kGoogle}) {
        // Copied by value into the handlers, which are called after this loop has ended. Both
        // methods share the path because the form posts back to the page that showed it.
        const std::string name = p->Name;
        for (const char* method : {"GET", "POST"})
            router.Add(method, p->Path, guard([this, name](const HttpRequest& r) { return AuthorizePage(name, r); }));
    }
    router.Add("POST", "/dev/facebook/oauth/access_token", guard([this](const HttpRequest& r) { return Token("facebook", r); }));
    router.Add("POST", "/dev/google/token", guard([this](const HttpRequest& r) { return Token("google", r); }));
    router.Add("GET", "/dev/google/userinfo", guard([this](const HttpRequest& r) { return GoogleUserInfo(r); }));
    router.Add("POST", "/dev/google/revoke", guard([this](const HttpRequest& r) { return GoogleRevoke(r); }));
    // One handler covers the prefix because picture paths contain a user id and cannot be
    // registered as fixed paths. Anything but /graph/me goes to FacebookPicture, which answers 404
    // for paths it does not know.
    auto graph = guard([this](const HttpRequest& r) {
        if (Lower(r.path) == "/graph/me") return FacebookMe(r);
        return FacebookPicture(r);
    });
    router.AddPrefix("GET", "/graph", [graph](const HttpRequest& r, Respond respond) { respond(graph(r)); });
}

bool TestSignIn::IsLoopbackRedirect(const std::string& url) {
    const std::string scheme = "http://";
    if (Lower(url.substr(0, scheme.size())) != scheme) return false;
    std::string rest = url.substr(scheme.size());
    auto end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    // With an "@" the text before it would be user information and not the host, so such addresses
    // are refused outright.
    if (authority.find('@') != std::string::npos || url.find('#') != std::string::npos) return false;
    std::string host, port;
    // An IPv6 address has colons of its own, so the port is looked for after the bracket. In
    // "[::1]:8080" close is 4, the host is "::1" and the port starts at index 6.
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos || close + 1 >= authority.size() || authority[close + 1] != ':') return false;
        host = authority.substr(1, close - 1);
        port = authority.substr(close + 2);
    } else {
        auto colon = authority.rfind(':');
        if (colon == std::string::npos) return false;
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // At most five digits, and digits only, so std::stol below can neither throw nor overflow.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    if (long p = std::stol(port); p < 1 || p > 65535) return false;
    if (Lower(host) == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// The PKCE transformation: SHA-256, then URL-style Base64 without padding. 32 bytes encode to 44
// characters with one "=", leaving 43, the least length AuthorizePage takes for a challenge.
std::string TestSignIn::S256(const std::string& verifier) {
    std::string digest = Sha256(verifier);
    if (digest.empty()) return {};
    std::string b64 = Crypto::Base64Encode(std::string_view(digest));
    for (auto& c : b64) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!b64.empty() && b64.back() == '=') b64.pop_back();
    return b64;
}

std::string TestSignIn::UserIdFor(const std::string& provider, const std::string& email, const std::string& first,
                                  const std::string& last) {
    // The id is derived rather than stored, so the same person gets the same id after a restart.
    // An e-mail address takes precedence over the names, so a changed name keeps the id, and
    // letter case makes no difference.
    std::string who = email.empty() ? "name:" + Lower(first) + " " + Lower(last) : "mail:" + Lower(email);
    // Hashing the provider in gives one person unrelated ids at the two providers.
    std::string digest = Sha256(provider + "\n" + who);
    // Facebook's ids are 15 to 17 digits, Google's 21; the first digit is never 0.
    const std::size_t length = provider == "google" ? 21 : 15;
    std::string id = "1";
    // Each digit is a digest byte modulo 10, so 47 gives "7". At most 20 bytes are used, fewer
    // than the digest holds.
    for (std::size_t i = 0; id.size() < length; ++i) id.push_back(static_cast<char>('0' + static_cast<unsigned char>(digest[i % digest.size()]) % 10));
    return id;
}

void TestSignIn::DropExpired() {
    const std::int64_t now = clock_();
    // An entry is already gone in the second its Expires names: issued at 1000 with a life of 120,
    // it works at 1119 and not at 1120.
    std::erase_if(codes_, [now](const auto& e) { return e.second.Expires <= now; });
    std::erase_if(tokens_, [now](const auto& e) { return e.second.Expires <= now; });
}

// GET shows the form and POST acts on it. The client, return address and challenge are checked for
// both, because on POST they come back from hidden fields in the browser.
HttpResponse TestSignIn::AuthorizePage(const std::string& provider, const HttpRequest& request) {
    const Provider& p = ProviderOf(provider);
    std::string formError;
    auto form = Form::Parse(request, &formError);
    if (!form) return HttpResponse::Html(PageHtml(p, "<p class=\"error\">The request could not be read.</p>"), 400);
    const std::string clientId = Field(form, "client_id"), redirect = Field(form, "redirect_uri"), state = Field(form, "state"),
                      challenge = Field(form, "code_challenge"), method = Field(form, "code_challenge_method");
    auto refuse = [&](const std::string& why) {
        // Never redirected: the address itself may be what is wrong.
        return HttpResponse::Html(PageHtml(p, "<p class=\"error\">" + HtmlEscape(why) + "</p>"), 400);
    };
    if (clientId != settings_.ClientId) return refuse("Unknown application.");
    if (!IsLoopbackRedirect(redirect)) return refuse("The return address must be an http address on this computer (loopback).");
    // PKCE allows 43 to 128 characters. The plain method is not accepted.
    if (method != "S256" || challenge.size() < 43 || challenge.size() > 128)
        return refuse("The sign-in needs a PKCE challenge (S256).");
    if (Field(form, "response_type") != "code") return refuse("Only response_type=code is supported.");

    std::string first = TrimText(Field(form, "first_name")), last = TrimText(Field(form, "last_name")),
                email = TrimText(Field(form, "email"));
    std::string notice;
    if (request.method == "POST") {
        // Looked at before the names are checked, so that cancelling works with an empty or wrong
        // form.
        if (Field(form, "action") == "cancel") {
            std::string q = "error=access_denied&error_reason=user_denied";
            // The client's state goes back unchanged, apart from URL encoding, so it can match the
            // reply to its request; it is left out when none was sent.
            if (!state.empty()) q += "&state=" + UrlEncode(state);
            return HttpResponse::Redirect(WithQuery(redirect, q));
        }
        // Only the first name is compulsory; an empty last name is accepted. A failed check falls
        // through to show the form again with what was typed.
        if (first.empty() || first.size() > kMaxNameLength || last.size() > kMaxNameLength)
            notice = "Enter a first name (up to 40 characters) and a last name of up to 40 characters.";
        else if (!email.empty() && (email.size() > kMaxEmailLength || !LooksLikeEmail(email)))
            notice = "The e-mail address is not valid (leave it empty for a user without one).";
        if (notice.empty()) {
            // Swept first, so that expired codes do not count towards the limit.
            DropExpired();
            if (codes_.size() >= kMaxLive) return refuse("Too many sign-ins are waiting; try again later.");
            std::string code = RandomSecret();
            if (code.empty()) return HttpResponse::Text(500, "Something went wrong");
            // The record ties the code to the provider, client, return address and challenge of
            // this request; Token compares them all again before it issues anything.
            Code c;
            c.Provider = provider;
            c.ClientId = clientId;
            c.RedirectUri = redirect;
            c.Challenge = challenge;
            c.Who = {UserIdFor(provider, email, first, last), first, last, email};
            c.Expires = clock_() + settings_.CodeTtl;
            codes_[code] = std::move(c);
            std::string q = "code=" + UrlEncode(code);
            if (!state.empty()) q += "&state=" + UrlEncode(state);
            return HttpResponse::Redirect(WithQuery(redirect, q));
        }
    } else {
        // A sample user fills the form on the first visit, so the sign-in can be continued without
        // typing.
        first = "Ravi";
        last = "Kumar";
        email = "ravi.kumar@example.test";
    }

    // Only the value is escaped; the field names, labels and types passed to these two helpers are
    // literals below.
    auto hidden = [](const char* name, const std::string& value) {
        return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + HtmlEscape(value) + "\">";
    };
    auto input = [](const char* name, const char* label, const std::string& value, const char* type) {
        return std::string("<label for=\"") + name + "\">" + label + "</label><input id=\"" + name + "\" name=\"" + name +
               "\" type=\"" + type + "\" value=\"" + HtmlEscape(value) + "\">";
    };
    std::string body = "<p class=\"note\">A test sign-in of the development server: choose who signs in. No password is asked.</p>";
    if (!notice.empty()) body += "<p class=\"error\">" + HtmlEscape(notice) + "</p>";
    // Nothing is stored before the form is sent, so the parameters of the request travel through
    // the page as hidden fields and arrive again with the POST.
    body += "<form method=\"post\" action=\"" + p.Path + "\">" + hidden("response_type", "code") + hidden("client_id", clientId) +
            hidden("redirect_uri", redirect) + hidden("state", state) + hidden("code_challenge", challenge) +
            hidden("code_challenge_method", method) + input("first_name", "First name", first, "text") +
            input("last_name", "Last name", last, "text") + input("email", "E-mail address", email, "email") +
            "<button class=\"allow\" type=\"submit\" name=\"action\" value=\"allow\">Continue</button>"
            "<button class=\"cancel\" type=\"submit\" name=\"action\" value=\"cancel\">Cancel</button></form>";
    // A form shown again because of a notice carries status 400, a first display 200.
    auto response = HttpResponse::Html(PageHtml(p, body), notice.empty() ? 200 : 400);
    response.headers.push_back({"Cache-Control", "no-store"});
    // Keeps other pages from showing this one inside a frame.
    response.headers.push_back({"X-Frame-Options", "DENY"});
    return response;
}

HttpResponse TestSignIn::Token(const std::string& provider, const HttpRequest& request) {
    auto form = Form::Parse(request);
    if (!form) return JsonError(provider, 400, "invalid_request", "The request could not be read.");
    if (Field(form, "grant_type") != "authorization_code")
        return JsonError(provider, 400, "unsupported_grant_type", "Only authorization_code is supported.");
    // Swept before the look-up, so a code found below is still within its life.
    DropExpired();
    auto it = codes_.find(Field(form, "code"));
    if (it == codes_.end()) return JsonError(provider, 400, "invalid_grant", "The code is unknown, used or expired.");
    // One use, whatever the outcome: a code that was tried with a wrong verifier is gone.
    Code code = std::move(it->second);
    codes_.erase(it);
    // A code of the other provider gets the same reply as an unknown one, and is used up as well.
    if (code.Provider != provider) return JsonError(provider, 400, "invalid_grant", "The code is unknown, used or expired.");
    if (Field(form, "client_id") != code.ClientId || Field(form, "redirect_uri") != code.RedirectUri)
        return JsonError(provider, 400, "invalid_grant", "The code was issued to another application or return address.");
    const std::string verifier = Field(form, "code_verifier");
    // If hashing failed, S256 would return an empty string, which cannot equal a stored challenge
    // of at least 43 characters.
    if (verifier.size() < 43 || verifier.size() > 128 || !SameSecret(S256(verifier), code.Challenge))
        return JsonError(provider, 400, "invalid_grant", "The code verifier does not match the challenge.");
    if (tokens_.size() >= kMaxLive) return JsonError(provider, 503, "temporarily_unavailable", "Too many tokens; try again later.");
    std::string token = RandomSecret();
    if (token.empty()) return HttpResponse::Text(500, "Something went wrong");
    // The user is copied from the code into the token's record, since the code itself is already
    // erased.
    tokens_[token] = {provider, code.Who, clock_() + settings_.TokenTtl};
    OJson j;
    j["access_token"] = token;
    j["token_type"] = "bearer";
    j["expires_in"] = settings_.TokenTtl;
    if (provider == "google") j["scope"] = "openid email profile";
    auto response = HttpResponse::Json(j.dump());
    response.headers.push_back({"Cache-Control", "no-store"});
    return response;
}

// Returns a pointer into tokens_, valid only until that entry is erased, so callers must finish
// with it before anything sweeps or revokes. Null covers a missing header, an unknown or expired
// token and one of the other provider.
const TestSignIn::Grant* TestSignIn::Bearer(const std::string& provider, const HttpRequest& request) {
    DropExpired();
    std::string header = request.Header("authorization");
    // The scheme is matched without regard to case. A header under seven characters fails here, so
    // substr(7) below cannot throw.
    if (Lower(header.substr(0, 7)) != "bearer ") return nullptr;
    auto it = tokens_.find(TrimText(header.substr(7)));
    if (it == tokens_.end() || it->second.Provider != provider) return nullptr;
    return &it->second;
}

std::optional<std::string> TestSignIn::FacebookUserOf(const std::string& accessToken) const {
    auto it = tokens_.find(accessToken);
    // This method is const and cannot sweep, so it tests the expiry itself; an expired token may
    // still be in the map.
    if (it == tokens_.end() || it->second.Provider != "facebook" || it->second.Expires <= clock_()) return std::nullopt;
    return it->second.Who.Id;
}

HttpResponse TestSignIn::FacebookMe(const HttpRequest& request) {
    const Grant* grant = Bearer("facebook", request);
    if (!grant) return JsonError("facebook", 401, "invalid_token", "Invalid OAuth access token.");
    // Unknown field names are skipped without an error, and the reply lists the fields in the
    // order asked for.
    std::string fields = request.Query("fields").value_or("id,name");
    OJson j = OJson::object();
    std::size_t start = 0;
    // For "id,name" the first round takes "id" and moves start to 3; the second finds no comma,
    // takes "name" and stops. A trailing comma gives one empty, ignored item.
    while (start <= fields.size()) {
        auto comma = fields.find(',', start);
        std::string f = TrimText(fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const User& u = grant->Who;
        if (f == "id") j["id"] = u.Id;
        else if (f == "first_name") j["first_name"] = u.FirstName;
        else if (f == "last_name") j["last_name"] = u.LastName;
        else if (f == "name") j["name"] = TrimText(u.FirstName + " " + u.LastName);
        else if (f == "email" && !u.Email.empty()) j["email"] = u.Email;  // absent for a user without one
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return HttpResponse::Json(j.dump());
}

HttpResponse TestSignIn::FacebookPicture(const HttpRequest& request) {
    // "/graph/{id}/picture": public, like the real one.
    const std::string prefix = "/graph/", suffix = "/picture";
    std::string path = Lower(request.path);
    // The length must exceed prefix and suffix together, so that they cannot overlap:
    // "/graph/picture" has 14 characters against 15 and is refused.
    if (path.size() <= prefix.size() + suffix.size() || path.rfind(prefix, 0) != 0 || !path.ends_with(suffix))
        return JsonError("facebook", 404, "not_found", "Unknown path.");
    std::string id = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // Any id of up to 32 digits gets a picture, whether or not such a user ever signed in; none
    // are recorded to compare with.
    if (id.empty() || id.size() > 32 || !std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); }))
        return JsonError("facebook", 404, "not_found", "Unknown user.");
    std::string type = request.Query("type").value_or("small");
    // An unknown type falls back to the small size of 50 pixels.
    int side = type == "large" ? 200 : type == "normal" ? 100 : 50;
    HttpResponse response;
    response.contentType = "image/png";
    response.body = PortraitPng(id, side);
    response.headers.push_back({"Cache-Control", "public, max-age=3600"});
    return response;
}

HttpResponse TestSignIn::GoogleUserInfo(const HttpRequest& request) {
    const Grant* grant = Bearer("google", request);
    if (!grant) return JsonError("google", 401, "invalid_token", "Invalid access token.");
    const User& u = grant->Who;
    OJson j;
    j["sub"] = u.Id;
    j["name"] = TrimText(u.FirstName + " " + u.LastName);
    j["given_name"] = u.FirstName;
    j["family_name"] = u.LastName;
    // The address and its verified flag appear together or not at all.
    if (!u.Email.empty()) {
        j["email"] = u.Email;
        j["email_verified"] = true;
    }
    return HttpResponse::Json(j.dump());
}

HttpResponse TestSignIn::GoogleRevoke(const HttpRequest& request) {
    auto form = Form::Parse(request);
    // A request without a token looks up the empty string, which is never a key, because Token
    // stores no empty ones.
    auto it = tokens_.find(Field(form, "token"));
    if (it == tokens_.end() || it->second.Provider != "google") return JsonError("google", 400, "invalid_token", "Token is not valid.");
    tokens_.erase(it);
    return HttpResponse::Json("{}");
}

std::string TestSignIn::PortraitPng(const std::string& id, int side) {
    static const std::array<std::array<unsigned char, 3>, 4> kColours{{{0xE5, 0x39, 0x35}, {0x43, 0xA0, 0x47}, {0xFD, 0xD8, 0x35}, {0x1E, 0x88, 0xE5}}};
    std::string digest = Sha256(id);
    // The first digest byte picks one of the four backgrounds, so an id keeps its colour at every
    // size.
    const auto& bg = kColours[digest.empty() ? 0 : static_cast<unsigned char>(digest[0]) % kColours.size()];
    std::string raw;
    // Each row is one filter byte and three bytes per pixel; 50 pixels a side need 50 * 151 = 7550
    // bytes.
    raw.reserve(static_cast<std::size_t>(side) * (side * 3 + 1));
    const double s = side;
    for (int y = 0; y < side; ++y) {
        raw.push_back('\0');  // filter: none
        for (int x = 0; x < side; ++x) {
            // Pixel centres are scaled to the range 0 to 1, so the figure has the same proportions
            // at every size.
            const double fx = (x + 0.5) / s, fy = (y + 0.5) / s;
            // The head is a circle around (0.5, 0.38) with a squared radius of 0.03. The body is
            // an ellipse 0.3 by 0.4 in half-axes, centred on the bottom edge, so only its upper
            // half shows.
            const double head = (fx - 0.5) * (fx - 0.5) + (fy - 0.38) * (fy - 0.38);
            const double body = (fx - 0.5) * (fx - 0.5) / 0.09 + (fy - 1.0) * (fy - 1.0) / 0.16;
            const bool person = head < 0.03 || body < 1.0;
            // The figure is the background moved four fifths of the way to white: 53 becomes 255 -
            // 202 / 5 = 215.
            for (int c = 0; c < 3; ++c) raw.push_back(static_cast<char>(person ? 255 - (255 - bg[c]) / 5 : bg[c]));
        }
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutU32(ihdr, static_cast<std::uint32_t>(side));
    PutU32(ihdr, static_cast<std::uint32_t>(side));
    // The length is given explicitly because the literal contains zero bytes, at which a plain
    // conversion to std::string would stop.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", Zlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace pellino::server
