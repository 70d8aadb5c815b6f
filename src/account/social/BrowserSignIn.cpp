/*
 * Signs a user in through the system browser with the OAuth 2.0 authorization code flow and PKCE.
 * Start opens a local listener, sends the browser to the provider and returns; the provider's
 * redirect brings a code to the listener, which is exchanged for an access token over HTTP.
 * Everything belonging to one sign-in lives in an Attempt, and at most one is current. Late
 * callbacks compare their raw pointer with attempt_ before touching it, so an ended attempt is
 * ignored. Finish is the way an attempt reports its result, and it calls done at most once.
 */
#include "account/social/BrowserSignIn.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include <array>

#include "account/social/LoopbackRedirect.h"
#include "engine/Scheduler.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"
#include "platform/http/Url.h"

namespace pellino::account {

using platform::http::PercentEncode;

namespace {

// The URL-safe Base64 alphabet without padding, as PKCE asks for. 32 bytes give 44 characters
// ending in one "=", so 43 remain.
std::string Base64Url(std::string_view bytes) {
    std::string b64 = platform::Crypto::Base64Encode(bytes);
    for (auto& c : b64) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!b64.empty() && b64.back() == '=') b64.pop_back();
    return b64;
}

// The comparison takes the same time wherever the texts differ. The sizes are compared first
// because CRYPTO_memcmp reads a.size() bytes from both.
bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Title and text go into the HTML as they are, so callers pass fixed wording only. The provider's
// own error words go into the Result, not onto the page.
std::string ResultPage(const std::string& title, const std::string& text) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Pellino</title><style>"
           "body{font-family:sans-serif;background:#f0f2f5;display:flex;justify-content:center}"
           "div{background:#fff;margin:4em 1em;padding:1.5em 2em;border-radius:12px;box-shadow:0 2px 12px #0002;max-width:26em}"
           "</style></head><body><div><h1>" + title + "</h1><p>" + text + "</p></div></body></html>";
}

// The provider's own words for a refused exchange, if it gave any.
std::string ProviderError(const std::string& body) {
    // Parsing without exceptions: a body that is not JSON gives a discarded value and so an empty
    // text.
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {};
    // Two shapes are understood: an object with a "message", and the OAuth form with a plain
    // string. An error "invalid_grant" with the description "expired" becomes "invalid_grant:
    // expired".
    if (auto e = j.find("error"); e != j.end()) {
        if (e->is_object()) {
            if (auto m = e->find("message"); m != e->end() && m->is_string()) return m->get<std::string>();
        } else if (e->is_string()) {
            std::string text = e->get<std::string>();
            if (auto d = j.find("error_description"); d != j.end() && d->is_string()) text += ": " + d->get<std::string>();
            return text;
        }
    }
    return {};
}

// Sets just the outcome and the error text; a granted sign-in starts from here too and adds its
// token fields.
BrowserSignIn::Result Ended(BrowserSignIn::Result::Kind kind, std::string error) {
    BrowserSignIn::Result r;
    r.Outcome = kind;
    r.Error = std::move(error);
    return r;
}

}  // namespace

// The state of one sign-in. Its address also serves as its identity in the callbacks. A timer or
// request of 0 means there is nothing to cancel.
struct BrowserSignIn::Attempt {
    Done done;
    std::string state;
    std::string verifier;
    std::string redirectUri;
    std::unique_ptr<LoopbackRedirect> listener;
    std::uint64_t timer = 0;
    std::uint64_t request = 0;  // the token exchange in flight
};

BrowserSignIn::BrowserSignIn(Services services, Endpoints endpoints)
    : services_(std::move(services)), endpoints_(std::move(endpoints)) {}

BrowserSignIn::~BrowserSignIn() {
    if (!attempt_) return;
    // Gone without an answer: close everything, call nobody.
    if (attempt_->timer && services_.scheduler) services_.scheduler->Cancel(attempt_->timer);
    // The pending callbacks capture this and read attempt_ first of all, so they have to be
    // cancelled before the object goes.
    if (attempt_->request && services_.http) services_.http->Cancel(attempt_->request);
    attempt_.reset();
}

// The hash is taken over the verifier's text, not over the random bytes behind it, since the
// provider repeats the calculation on the text it receives. An empty result means the hashing
// failed.
std::string BrowserSignIn::Challenge(const std::string& verifier) {
    std::array<unsigned char, 32> digest{};
    unsigned int len = 0;
    if (EVP_Digest(verifier.data(), verifier.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1 || len != digest.size())
        return {};
    return Base64Url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string BrowserSignIn::RandomValue() {
    auto bytes = platform::Crypto::RandomBytes(32);
    // Fewer bytes than asked for count as a failure. The empty text makes Start give up instead of
    // using a weaker value.
    if (bytes.size() != 32) return {};
    return Base64Url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// An https address passes; a plain http one passes only with allowPlainHttp. Text that does not
// parse and WebSocket addresses fail in either case.
bool BrowserSignIn::IsUsableAddress(const std::string& url, bool allowPlainHttp) {
    auto parsed = platform::http::Url::Parse(url);
    if (!parsed || parsed->WebSocket()) return false;
    return parsed->Secure() || allowPlainHttp;
}

std::string BrowserSignIn::AuthorizeAddress(const Endpoints& e, const std::string& redirectUri, const std::string& state,
                                            const std::string& challenge) {
    // An authorize address that already has a query is continued with "&", so its own parameters
    // are kept.
    std::string url = e.AuthorizeUrl + (e.AuthorizeUrl.find('?') == std::string::npos ? "?" : "&");
    url += "response_type=code&client_id=" + PercentEncode(e.ClientId) + "&redirect_uri=" + PercentEncode(redirectUri) +
           "&state=" + PercentEncode(state) + "&code_challenge=" + PercentEncode(challenge) + "&code_challenge_method=S256";
    if (!e.Scope.empty()) url += "&scope=" + PercentEncode(e.Scope);
    return url;
}

bool BrowserSignIn::IsRunning() const { return attempt_ != nullptr; }

// Empty unless an attempt is running and its listener is open.
std::optional<std::uint16_t> BrowserSignIn::RedirectPort() const {
    if (!attempt_ || !attempt_->listener || !attempt_->listener->IsOpen()) return std::nullopt;
    return attempt_->listener->Port();
}

// Returns true once the browser was asked to open; the result then comes through done. When a
// check or the listener fails, it returns false with error set and the new done is not called.
bool BrowserSignIn::Start(Done done, std::string& error) {
    // Comes before the checks, so a running sign-in ends as cancelled, with its done called, even
    // if the new one cannot start.
    if (attempt_) Cancel();
    if (!services_.network || !services_.http || !services_.openBrowser) {
        error = "the sign-in has no network or browser";
        return false;
    }
    if (!IsUsableAddress(endpoints_.AuthorizeUrl, endpoints_.AllowPlainHttp) ||
        !IsUsableAddress(endpoints_.TokenUrl, endpoints_.AllowPlainHttp)) {
        error = "the sign-in addresses are not usable (https, or http with allow_plain_http)";
        return false;
    }
    auto attempt = std::make_unique<Attempt>();
    attempt->done = std::move(done);
    attempt->state = RandomValue();
    attempt->verifier = RandomValue();
    const std::string challenge = Challenge(attempt->verifier);
    if (attempt->state.empty() || attempt->verifier.empty() || challenge.empty()) {
        error = "no random bytes for the sign-in";
        return false;
    }
    Attempt* raw = attempt.get();
    attempt->listener = LoopbackRedirect::Open(
        *services_.network, "/callback",
        [this, raw](const std::string& target) -> LoopbackRedirect::Page {
            // Only the address is compared here; raw may already be gone and must not be read
            // before this test passes.
            if (attempt_.get() != raw) return {410, ResultPage("Sign-in ended", "You can close this page.")};
            const auto q = target.find('?');
            // The query is what follows the first "?"; a target without one is parsed as empty and
            // fails the state check below.
            auto query = platform::http::ParseQuery(q == std::string::npos ? std::string_view() : std::string_view(target).substr(q + 1));
            auto get = [&](const char* name) -> std::optional<std::string> {
                if (query)
                    for (const auto& [k, v] : *query)
                        if (k == name) return v;
                return std::nullopt;
            };
            auto state = get("state");
            // The state ties the return to this attempt, so it is checked before an error or a
            // code is believed. A mismatch ends the whole sign-in.
            if (!query || !state || !SameSecret(*state, raw->state)) {
                // Finish destroys the attempt and calls done, so after it, here and below, only a
                // fixed page is returned and raw is not used.
                Finish(Ended(Result::Kind::Refused, state ? "the returned state does not match; the sign-in was refused"
                                                         : "the return carries no state; the sign-in was refused"));
                return {400, ResultPage("Sign-in refused", "This sign-in was not started here, so it was refused. "
                                                           "Nothing was signed in. You can close this page.")};
            }
            // An error sent back by the provider, such as a refused consent, is reported as
            // cancelled, not as failed.
            if (auto err = get("error")) {
                std::string why = *err;
                if (auto d = get("error_description")) why += ": " + *d;
                Finish(Ended(Result::Kind::Cancelled, why));
                return {200, ResultPage("Sign-in cancelled", "You can close this page and return to Pellino.")};
            }
            auto code = get("code");
            if (!code || code->empty()) {
                Finish(Ended(Result::Kind::Failed, "the return carries no code"));
                return {400, ResultPage("Sign-in failed", "You can close this page and try again in Pellino.")};
            }
            platform::http::HttpRequest request;
            request.method = "POST";
            request.url = endpoints_.TokenUrl;
            request.contentType = "application/x-www-form-urlencoded";
            request.headers = {{"Accept", "application/json"}};
            // The redirect address must be the one sent to the authorize page. The verifier is
            // revealed only now, letting the provider check it against the earlier challenge.
            request.body = platform::http::FormEncode({{"grant_type", "authorization_code"},
                                                       {"code", *code},
                                                       {"redirect_uri", raw->redirectUri},
                                                       {"client_id", endpoints_.ClientId},
                                                       {"code_verifier", raw->verifier}});
            request.timeout = 30;
            // Limits the reply to 65,536 bytes. With no redirects followed, the code and verifier
            // go to the configured token address alone.
            request.maxBodyBytes = 64 * 1024;
            request.maxRedirects = 0;
            raw->request = services_.http->Send(std::move(request), [this, raw](platform::http::HttpResponse r) {
                if (attempt_.get() != raw) return;
                // The request is over, so Finish must not try to cancel it.
                raw->request = 0;
                if (!r.Ok()) {
                    std::string why = ProviderError(r.body);
                    Finish(Ended(Result::Kind::Failed, "token exchange failed: " + r.Describe() + (why.empty() ? "" : " (" + why + ")")));
                    return;
                }
                auto j = nlohmann::json::parse(r.body, nullptr, false);
                // find is used on an object only; otherwise the end iterator stands for "no
                // token". The conditions below are ordered so that token is read only when it
                // points to something.
                auto token = j.is_object() ? j.find("access_token") : j.end();
                if (j.is_discarded() || !j.is_object() || token == j.end() || !token->is_string() || token->get<std::string>().empty()) {
                    Finish(Ended(Result::Kind::Failed, "token exchange failed: the reply carries no access token"));
                    return;
                }
                Result granted = Ended(Result::Kind::Token, {});
                granted.AccessToken = token->get<std::string>();
                // Optional, like the scope: a whole number 3600 is taken, while "3600" as a string
                // is skipped and the default stays.
                if (auto e = j.find("expires_in"); e != j.end() && e->is_number_integer()) granted.ExpiresIn = e->get<std::int64_t>();
                if (auto sc = j.find("scope"); sc != j.end() && sc->is_string()) granted.Scope = sc->get<std::string>();
                Finish(std::move(granted));
            });
            // Answers the browser at once, while the token exchange is still under way; its
            // outcome reaches the caller through done.
            return {200, ResultPage("Signed in", "You can close this page and return to Pellino.")};
        },
        error);
    if (!attempt->listener) return false;
    // The address is asked from the open listener, so the authorize address can only be put
    // together after it.
    attempt->redirectUri = attempt->listener->RedirectUri();
    const std::string address = AuthorizeAddress(endpoints_, attempt->redirectUri, attempt->state, challenge);
    // Has to be in place before the browser opens, since the return handler accepts only the
    // attempt held here.
    attempt_ = std::move(attempt);
    // A timeout of 0 or less means the sign-in waits without a limit.
    if (services_.scheduler && endpoints_.TimeoutSeconds > 0)
        attempt_->timer = services_.scheduler->Invoke({}, "BrowserSignInTimeout", static_cast<float>(endpoints_.TimeoutSeconds),
                                                      [this, raw] {
                                                          if (attempt_.get() != raw) return;
                                                          // The timer has fired, so it is cleared to keep
                                                          // Finish from cancelling it.
                                                          raw->timer = 0;
                                                          Finish(Ended(Result::Kind::Cancelled, "no answer from the browser in time"));
                                                      },
                                                      0.0f, true);
    // The browser may answer at once (a test playing it): nothing below may touch attempt_ after.
    if (!services_.openBrowser(address)) {
        // The attempt may have ended inside openBrowser, so raw is used only if it is still
        // current. It is then dropped without calling done, as the caller learns of the failure
        // from the return value.
        if (attempt_.get() == raw) {
            if (raw->timer && services_.scheduler) services_.scheduler->Cancel(raw->timer);
            attempt_.reset();
        }
        error = "the browser could not be opened";
        return false;
    }
    return true;
}

// Does nothing when no sign-in is running. Otherwise done is called before this returns.
void BrowserSignIn::Cancel() {
    if (attempt_) Finish(Ended(Result::Kind::Cancelled, "cancelled"));
}

void BrowserSignIn::Finish(Result result) {
    if (!attempt_) return;
    // Taken out of attempt_ first, so that callbacks set off by the clean-up, or a second Finish,
    // find no attempt and stop.
    std::unique_ptr<Attempt> ended = std::move(attempt_);
    if (ended->timer && services_.scheduler) services_.scheduler->Cancel(ended->timer);
    if (ended->request && services_.http) services_.http->Cancel(ended->request);
    // The listener closes here: a wrong return is not waited out, a token needs no second one.
    if (ended->listener) ended->listener->Close();
    Done done = std::move(ended->done);
    // The listener may be running its handler right now (Finish from the return); it keeps its
    // own state alive, so the object can go.
    ended.reset();
    // Comes last and touches no member afterwards: done may start another sign-in or destroy this
    // object.
    if (done) done(result);
}

}  // namespace pellino::account
