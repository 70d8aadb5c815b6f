/*
 * Builds the online half of the client from the configuration. The payload key and the server
 * address are checked first; then the network loop, HTTP client, room connection, call controller,
 * picture fetcher and address lookup are made, in that order. Later parts hold references or raw
 * pointers to earlier ones, so the destructor takes them apart from the users down to the loop.
 * Two of the callbacks also keep the address of the Config passed to Create, which must therefore
 * outlive the services.
 */
#include "net/OnlineServices.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "app/Config.h"
#include "engine/Scheduler.h"
#include "net/SignalRHubClient.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"
#include "platform/http/Url.h"

namespace pellino::net {

// The poll timer is cancelled before anything is freed because its callback holds the raw network
// pointer. A borrowed network loop has no timer here and leaves ownNetwork empty, so it survives
// this destructor.
OnlineServices::~OnlineServices() {
    // The controller detaches from the connection, the connection from the client, then the loop goes.
    if (scheduler && pollTimer) scheduler->Cancel(pollTimer);
    pictures.reset();
    deviceManager.reset();
    rpc.reset();
    server.reset();
    http.reset();
    ownNetwork.reset();
}

RpcController::DeviceFacts OnlineServices::DeviceFacts(const std::string& model, std::pair<int, int> screen) {
    RpcController::DeviceFacts facts;
    facts.DeviceModel = model;
    // The zero fill and the one byte held back keep the name terminated even when the host name is
    // cut short.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) facts.DeviceName = host;
    struct utsname u{};
    if (::uname(&u) == 0) facts.Os = std::string(u.sysname) + " " + u.release + " " + u.machine;
    facts.Width = screen.first;
    facts.Height = screen.second;
    return facts;
}

std::unique_ptr<OnlineServices> OnlineServices::Create(const app::Config& config, Options options, std::string& error) {
    auto key = config.PayloadKey();
    if (!key) {
        error = key.error;
        return nullptr;
    }
    // Checked before any service exists, so a refusal has nothing to undo.
    auto cipher = PayloadCipher::Create(*key.value);
    if (!cipher) {
        error = "the payload key must be exactly 32 characters";
        return nullptr;
    }
    const auto& v = config.Get();
    auto endpoint = SignalRConnection::Endpoint(v.RoomServer, v.AllowPlainHttp);
    if (!endpoint) {
        // An empty endpoint has two causes, and RoomServer tells them apart.
        error = v.RoomServer.empty()
                    ? "no room server address is configured"
                    : "the room server address " + v.RoomServer + " is not allowed (plain http needs allow_plain_http)";
        return nullptr;
    }
    auto s = std::make_unique<OnlineServices>();
    s->network = platform::http::NetworkService::TryInstance();
    if (!s->network) {
        s->ownNetwork = std::make_unique<platform::http::NetworkService>();
        s->network = s->ownNetwork.get();
        // Without a scheduler the new loop gets no timer, and the caller has to poll it through
        // network.
        if (options.scheduler) {
            s->scheduler = options.scheduler;
            auto* network = s->network;
            s->pollTimer = options.scheduler->Invoke(
                {}, "NetworkPoll", 0.0f, [network] { network->Poll(); }, -1.0f, true);
        }
    }
    s->http = std::make_unique<platform::http::HttpClient>(*s->network);

    SignalRConnection::Services services;
    services.scheduler = options.scheduler;
    services.isReachable = options.isReachable;
    services.ui = options.ui;
    s->server = std::make_unique<ServerManager>(
        SignalRConnection::Settings{v.RoomServer, v.AllowPlainHttp}, std::move(*cipher),
        std::make_unique<SignalRHubClient>(*s->network, *endpoint), services, options.identity);

    RpcController::Services rs;
    rs.ui = options.ui;
    rs.deviceId = options.identity.deviceId;
    rs.controlPanelBase = v.ControlPanel;
    rs.deviceFacts = options.deviceFacts;
    // The fallback asks for the screen size at each report rather than now, so a later change of
    // size is picked up.
    if (!rs.deviceFacts)
        rs.deviceFacts = [model = options.deviceModel, screen = options.screenSize] {
            return DeviceFacts(model, screen ? screen() : std::pair<int, int>{0, 0});
        };
    const app::Config* cfg = &config;
    rs.isAllowedAddress = [cfg](const std::string& url) { return cfg->IsAllowedAddress(url); };
    auto* http = s->http.get();
    rs.post = [http](const std::string& url, const RpcController::Fields& fields,
                     std::function<void(std::optional<std::string>, std::string)> done) {
        http->PostForm(url, fields, [done = std::move(done)](platform::http::HttpResponse r) {
            if (!r.Ok()) return done(r.Describe(), std::move(r.body));
            done(std::nullopt, std::move(r.body));
        });
    };
    s->rpc = std::make_unique<RpcController>(*s->server, std::move(rs));

    PictureFetcher::Policy pictures;
    pictures.allowPlainHttp = v.AllowPlainHttp;
    // The room server's host becomes the fetcher's one exception to its ban on local hosts, so a
    // server on a local network can still serve pictures.
    if (auto url = platform::http::Url::Parse(*endpoint)) pictures.roomServerHost = url->host;
    s->pictures = std::make_unique<PictureFetcher>(*s->http, pictures);

    // The announcement's public address: one small GET of the configured address-echo service.
    if (!app::DeviceManager::HasInstance()) {
        app::DeviceManager::Services ds;
        ds.isReachable = options.isReachable;
        ds.httpGet = [http, cfg](const std::string& url, std::function<void(app::HttpResult)> done) {
            if (!cfg->IsAllowedAddress(url)) return done(app::HttpResult{false, {}, "address not allowed: " + url});
            platform::http::HttpRequest request;
            request.url = url;
            request.maxBodyBytes = 1024;  // an address, as text
            request.timeout = 15;
            // IsAllowedAddress judged this URL alone; a redirect would lead to an address it was
            // not asked about.
            request.maxRedirects = 0;
            http->Send(std::move(request), [done = std::move(done)](platform::http::HttpResponse r) {
                if (!r.Ok()) return done(app::HttpResult{false, {}, r.Describe()});
                done(app::HttpResult{true, std::vector<std::uint8_t>(r.body.begin(), r.body.end()), {}});
            });
        };
        s->deviceManager = std::make_unique<app::DeviceManager>(v.AddressEcho, std::move(ds));
        s->deviceManager->Start();
    }
    return s;
}

}  // namespace pellino::net
