/*
 * Assembles the running server on the caller's io_context and takes it down again. Start checks
 * the configuration, prepares the data folder, database and hub key, begins listening, seeds the
 * store, then builds the services on top and starts a one-second timer that drives the hub. The
 * order matters: the public address may come from the listener, and seeding and the pages need it.
 * The objects live in Parts and refer to one another, so the order in which they are declared sets
 * the order in which they go.
 */
#include "main/ServerApp.h"

#include <boost/asio.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "games/SecureRandom.h"
#include "games/TableManager.h"
#include "hub/HubServer.h"
#include "main/Seed.h"
#include "pages/UpdateDownload.h"
#include "pages/TestSignIn.h"
#include "pages/WebPages.h"
#include "platform/crypto/Crypto.h"
#include "rpc/HubBinding.h"
#include "store/SqliteStore.h"
#include "web/HttpServer.h"
#include "web/Router.h"

namespace pellino::server {

namespace {
// Whole seconds since 1970 in UTC, the same scale as ParseUtcDateTime, so the two can be compared
// directly.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Cuts 32 hex digits from 16 random bytes into groups of 8-4-4-4-12. The result is empty when the
// digits do not come out as 32.
std::string NewId() {
    auto bytes = platform::Crypto::RandomBytes(16);
    std::string hex = platform::Crypto::ToHex(bytes);
    if (hex.size() != 32) return {};
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" + hex.substr(20);
}
// The key in `path`, made (random, mode 0600) when the file does not exist yet.
std::optional<std::string> ReadKeyFile(const std::filesystem::path& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::string key((std::istreambuf_iterator<char>(in)), {});
        if (!in.good() && !in.eof()) {
            error = "cannot read " + path.string();
            return std::nullopt;
        }
        // The key is used as the hex text itself, 64 characters for 32 bytes, and is not decoded.
        // A newline added by an editor makes it 65 and the file is refused.
        if (key.size() != 64) {
            error = path.string() + " is not a key made by this server (remove it to make a new one)";
            return std::nullopt;
        }
        return key;
    }
    std::string key = platform::Crypto::ToHex(platform::Crypto::RandomBytes(32));
    if (key.size() != 64) {
        error = "no random bytes for the hub key";
        return std::nullopt;
    }
    // Written under another name and renamed at the end, so a stop halfway cannot leave a short
    // key under the real name, which the next start would refuse.
    fs::path tmp = path;
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        // Narrowed while the file is still empty, so the key is not written under wider
        // permissions. A failure stays in ec and is caught after the close.
        fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        out << key;
        // Closing flushes the buffer, so a full disk shows in the stream's state before the
        // rename.
        out.close();
        if (!out || ec) {
            fs::remove(tmp, ec);
            error = "cannot write " + path.string();
            return std::nullopt;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        error = "cannot write " + path.string();
        return std::nullopt;
    }
    return key;
}
}  // namespace

// Members are destroyed from the last to the first: the timer goes before the services it drives,
// and the store goes after those that hold a reference to it.
struct ServerApp::Parts {
    std::unique_ptr<SqliteStore> store;
    std::unique_ptr<RoomManager> rooms;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<RpcService> rpc;
    Router router;
    std::unique_ptr<HttpServer> http;
    std::unique_ptr<HubServer> hubServer;
    std::unique_ptr<HubBinding> binding;
    std::unique_ptr<EventHub> hub;
    std::unique_ptr<games::TableManager> tables;  // after hub: its events go out through it
    std::unique_ptr<WebPages> pages;
    std::unique_ptr<UpdateDownload> download;
    std::unique_ptr<TestSignIn> signIn;  // only when the test sign-in pages are on
    std::unique_ptr<boost::asio::steady_timer> ticker;
};

ServerApp::ServerApp(ServerConfig config) : config_(std::move(config)), parts_(std::make_unique<Parts>()) {}
ServerApp::~ServerApp() { Stop(); }

// Returns at the first failure with its text; nullopt means the server is up. Parts built before a
// failure stay in place until the destructor.
std::optional<std::string> ServerApp::Start(boost::asio::io_context& io) {
    if (auto refusal = config_.Refusal(); !refusal.empty()) return refusal;
    if (auto problem = UpdateDownload::Problem(config_.Update); !problem.empty()) return problem;
    // Made before anything touches the disk, so a bad key leaves no folder or database behind. It
    // is moved into the binding further down.
    auto cipher = net::PayloadCipher::Create(config_.PayloadKey);
    if (!cipher) return "the payload key must be exactly 32 characters";
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(config_.DataDir, ec);
    if (ec) return "cannot create the data folder " + config_.DataDir + ": " + ec.message();
    fs::permissions(config_.DataDir, fs::perms::owner_all, fs::perm_options::replace, ec);
    std::string error;
    auto& p = *parts_;
    p.store = SqliteStore::Open((fs::path(config_.DataDir) / "pellino-server.db").string(), error);
    if (!p.store) return "database: " + error;
    config_.Settings.UploadDir = (fs::path(config_.DataDir) / "uploads").string();
    p.sessions = std::make_unique<Sessions>(*p.store, Now);
    // The hub signs session cookies with a key kept in the data folder, so a client's login
    // binding survives a restart of the server (connection tokens still end with their connection).
    std::string hubKey;
    if (auto k = ReadKeyFile(fs::path(config_.DataDir) / "hub.key", error)) hubKey = *k;
    else return error;

    HttpServerOptions httpOptions;
    httpOptions.address = config_.Host;
    httpOptions.port = config_.Port;
    httpOptions.certFile = config_.TlsCert;
    httpOptions.keyFile = config_.TlsKey;
    // Six times the picture limit plus 64 KiB: a limit of 1000000 bytes allows a body of 6065536.
    httpOptions.maxBodyBytes = 3 * config_.Settings.MaxPictureBytes * 2 + (64u << 10);
    p.http = std::make_unique<HttpServer>(io, p.router, httpOptions);
    HubServerOptions hubOptions;
    hubOptions.tokenKey = hubKey;
    p.hubServer = std::make_unique<HubServer>(io, p.router, hubOptions);
    if (auto failure = p.http->Start()) return "listen on " + config_.Host + ": " + *failure;
    // BaseUrl is asked for after the listener has started, when its port is settled.
    if (config_.PublicUrl.empty()) config_.PublicUrl = p.http->BaseUrl();
    // Later code appends paths directly, as SeedStore does with "rules/", so the slash has to be
    // there.
    if (config_.PublicUrl.back() != '/') config_.PublicUrl += '/';
    config_.Settings.PublicUrl = config_.PublicUrl;
    // Without a link of its own, the update check points at the package this server hands out.
    if (config_.Maintenance.AndroidLink.empty())
        config_.Maintenance.AndroidLink = UpdateDownload::PackageAddress(config_.Update, config_.PublicUrl);
    try {
        SeedStore(*p.store, config_);
    } catch (const std::exception& e) {
        return std::string("seeding the database: ") + e.what();
    }

    p.rooms = std::make_unique<RoomManager>(NewId);
    p.rpc = std::make_unique<RpcService>(*p.store, *p.rooms, config_.Settings, Now);
    p.binding = std::make_unique<HubBinding>(*p.hubServer, std::move(*cipher));
    p.hub = std::make_unique<EventHub>(*p.store, *p.rooms, *p.sessions, *p.rpc, *p.binding, Now);
    // The hub takes the binding in its constructor and the binding needs the hub, so this second
    // link is made once both exist.
    p.binding->Attach(*p.hub);
    // Games cut off by the last stop of the server give every stake back before anyone plays.
    games::TableManager::ReturnInterruptedHands(*p.store, Now());
    p.tables = std::make_unique<games::TableManager>(
        *p.store, [] { return games::SecureRandom(); },
        [hub = p.hub.get()](UserKey to, const std::string& roomId, const std::string& lobbyId, net::LEventCode code, const Json& data) {
            hub->SendGameEvent(to, roomId, lobbyId, static_cast<int>(code), data);
        },
        config_.Tables);
    // Same pattern as the binding: the tables send their events through the hub, so the hub learns
    // of them afterwards.
    p.hub->SetTables(p.tables.get());
    p.pages = std::make_unique<WebPages>(*p.store, *p.sessions, *p.hub, config_, hubOptions.sessionCookie, Now);
    p.pages->Mount(p.router);
    p.download = std::make_unique<UpdateDownload>(config_.Update);
    p.download->Mount(p.router);
    if (config_.TestSignInEnabled()) {
        p.signIn = std::make_unique<TestSignIn>(config_.TestSignIn, Now);
        p.signIn->Mount(p.router);
        p.rpc->SetFacebookTokenCheck([signIn = p.signIn.get()](const std::string& token) { return signIn->FacebookUserOf(token); });
        spdlog::info("test sign-in pages on (client id {})", config_.TestSignIn.ClientId);
    }

    p.ticker = std::make_unique<boost::asio::steady_timer>(io);
    // The next wait is armed after Tick returns, so ticks do not overlap: one that takes 0.3
    // seconds puts the next about 1.3 seconds after its own start.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, tick] {
        parts_->ticker->expires_after(std::chrono::seconds(1));
        parts_->ticker->async_wait([this, tick](const boost::system::error_code& e) {
            // A cancelled wait arrives with an error. Returning here ends the chain without
            // touching parts_.
            if (e) return;
            try {
                parts_->hub->Tick();
            } catch (const std::exception& ex) {
                // An exception costs only this tick; the timer is armed again below.
                spdlog::error("room expiry failed: {}", ex.what());
            }
            (*tick)();
        });
    };
    (*tick)();
    spdlog::info("pellino-server: database {}, schema {}, public address {}", (fs::path(config_.DataDir) / "pellino-server.db").string(),
                 p.store->SchemaVersion(), config_.PublicUrl);
    return std::nullopt;
}

// An IPv6 host is put in brackets to keep its colons apart from the port: "::1" with 8080 gives
// "[::1]:8080". The port comes from the listener and is 0 before that exists.
std::string ServerApp::ListenAddress() const {
    std::string host = config_.Host.find(':') != std::string::npos ? "[" + config_.Host + "]" : config_.Host;
    return host + ":" + std::to_string(parts_->http ? parts_->http->Port() : 0);
}

// Works before Start, after a failed one and a second time from the destructor, hence the checks.
// Only the timer and the listener are stopped; the other parts live on until destruction.
void ServerApp::Stop() {
    if (!parts_) return;
    if (parts_->ticker) parts_->ticker->cancel();
    if (parts_->http) parts_->http->Stop();
}

}  // namespace pellino::server
