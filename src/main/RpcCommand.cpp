/*
 * Logs in, sends one named call and prints its reply, steered by a phase variable that callbacks
 * advance and a polling loop watches. A connection moves it from Connecting to LoggingIn, the
 * login callback sends the request and moves it to Calling, and the awaited reply or a failure
 * moves it to Done. No engine runs here, so the loop itself drives the network, the clock and the
 * scheduler. The callbacks work on locals of RunRpcCommand by reference, so they must not run
 * after it returns.
 */
#include "main/RpcCommand.h"

#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/Config.h"
#include "app/CoreServices.h"
#include "app/PreferenceManager.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "net/OnlineServices.h"
#include "net/wire/RpcNames.h"
#include "platform/http/NetworkService.h"

namespace pellino::main {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative char values, such
// as bytes of UTF-8 text.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The request body: the JSON given, with the logged-in user's id added when a record leaves it out.
std::optional<app::Json> RequestBody(const std::string& text, const std::string& userId, std::string& error) {
    if (text.empty()) return app::Json::object({{"UserId", userId}});
    // The last argument turns exceptions off: bad text comes back as a discarded value, tested
    // next.
    app::Json j = app::Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "the request is not JSON";
        return std::nullopt;
    }
    // For user 42, {"A":1} is sent with "UserId":"42" added. An object that already names a
    // UserId, even null, goes out as given, and so does an array or a plain value.
    if (j.is_object() && !j.contains("UserId")) {
        app::Json withId = app::Json::object({{"UserId", userId}});
        for (auto& [k, v] : j.items()) withId[k] = v;
        return withId;
    }
    return j;
}

}  // namespace

int RunRpcCommand(int argc, char** argv) {
    CLI::App cli{"Sends one server call and prints the decrypted reply envelope", "pellino rpc"};
    std::string configFile, dataDir, name, json;
    std::vector<std::string> login;
    bool guest = false;
    double timeout = 30;
    cli.add_option("--config", configFile, "configuration file (TOML)");
    cli.add_option("--data-dir", dataDir, "preferences folder (the remembered login lives there)");
    auto* loginOpt = cli.add_option("--login", login, "log in with this mobile number or e-mail address and PIN")
                         ->expected(2)
                         ->type_name("ID PIN");
    cli.add_flag("--guest", guest, "register or log in as this device's guest")->excludes(loginOpt);
    cli.add_option("--timeout", timeout, "seconds to wait for the connection and the reply")
        ->check(CLI::PositiveNumber);
    cli.add_option("NAME", name, "call name, e.g. getprofile")->required();
    cli.add_option("JSON", json, "request record (a missing UserId is filled in)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // cli.exit prints the help or the error text. Help gives 0; the library's own error codes
        // all become 2, so that 1 keeps its meaning of a reply with a false Status.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    // Diagnostics go to standard error (set up by main); standard output carries only the reply.
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "pellino rpc: %s\n", why.c_str());
        return 2;
    };

    auto cfgPath = configFile.empty() ? app::Config::DefaultPath() : std::optional(configFile);
    auto cfg = app::Config::Load(cfgPath);
    if (!cfg) return fail("configuration: " + cfg.error);
    app::Config config(*cfg.value);
    std::string error;
    auto core = app::CoreServices::Open(dataDir.empty() ? std::nullopt : std::optional(dataDir), error);
    if (!core) return fail(error);
    const std::string deviceId = core->device->DeviceId();
    const std::string guestCredential = core->device->GuestCredential();

    std::optional<app::LoginReqModel> credentials;
    // expected(2) leaves the list either empty or with two entries, so this also tells whether
    // --login was given. An @ in the first entry makes it an e-mail address, otherwise it is taken
    // as a mobile number.
    if (login.size() == 2) {
        credentials.emplace();
        if (login[0].find('@') != std::string::npos)
            credentials->Email = login[0];
        else
            credentials->MobNo = login[0];
        credentials->Pin = login[1];
    } else if (!guest) {
        credentials = app::PreferenceManager::GetLoginCred();
        if (!credentials) return fail("no remembered login: use --login ID PIN or --guest");
    }

    // A request that is not JSON is refused before anything is sent.
    if (!json.empty() && app::Json::parse(json, nullptr, false).is_discarded())
        return fail("the request is not JSON: " + json);

    // The clock and scheduler are declared before online, which is handed the scheduler's address,
    // so they are destroyed after it.
    engine::Time time;
    engine::Scheduler scheduler(time);
    net::OnlineServices::Options options;
    options.scheduler = &scheduler;
    options.isReachable = [] { return true; };
    options.identity.deviceId = [deviceId] { return deviceId; };
    options.deviceModel = core->device->Model();
    auto online = net::OnlineServices::Create(config, options, error);
    if (!online) return fail(error);
    auto& server = *online->server;
    auto& rpc = *online->rpc;

    enum class Phase { Connecting, LoggingIn, Calling, Done } phase = Phase::Connecting;
    // Stays 2 unless a reply is printed, which covers a timeout, a failed connection and a bad
    // body without further code.
    int exitCode = 2;
    std::optional<net::BaseDataModel> reply;
    const std::string wanted = Lower(name);

    // Every reply still goes through the controller; the one for NAME (or a refused login) ends the run.
    server.AttachRpc([&](const net::BaseDataModel& m) {
        rpc.RpcResponse(m);
        const std::string method = Lower(m.Method.value_or(""));
        // Method names are compared in lower case, so GetProfile on the command line matches
        // getprofile. Replies to other methods leave the loop waiting.
        if (phase == Phase::Calling && method == wanted) {
            reply = m;
            phase = Phase::Done;
        } else if (phase == Phase::LoggingIn && !m.Status &&
                   (method == net::RPC::LOGIN_USER || method == net::RPC::REGISTER_USER)) {
            // A refused login is kept as the reply: its envelope is printed and the exit status is
            // 1, instead of waiting for the timeout.
            reply = m;
            phase = Phase::Done;
        }
    });

    auto call = [&](const app::UserProfileModel& profile) {
        // A login callback that fires again once the request is out finds another phase and sends
        // nothing.
        if (phase != Phase::LoggingIn) return;
        // Saved only here, after the login went through, so a mistyped PIN does not replace the
        // remembered one. Either kind of ID is stored in MobNo.
        if (login.size() == 2) {
            app::LoginReqModel remembered;
            remembered.MobNo = credentials->MobNo ? credentials->MobNo : credentials->Email;
            remembered.Pin = credentials->Pin;
            app::PreferenceManager::SaveLoginCred(remembered);
        }
        std::string bodyError;
        auto body = RequestBody(json, profile.UserId.value_or(""), bodyError);
        if (!body) {
            std::fprintf(stderr, "pellino rpc: %s\n", bodyError.c_str());
            // Without this the loop would run on until the timeout, as no request went out and no
            // reply can come.
            phase = Phase::Done;
            return;
        }
        // Set before the send, so that a reply delivered during WebRPC itself is already accepted.
        phase = Phase::Calling;
        rpc.WebRPC(name, app::RawJson{app::DumpJson(*body)});
    };

    server.Connect(
        [&] {
            phase = Phase::LoggingIn;
            // A guest has no number or PIN to type: the device id stands in as the number and the
            // stored guest credential as the PIN. Both login paths continue in the same callback.
            if (guest) {
                net::RegisterReqModel r;
                r.MobNo = deviceId;
                r.UName = "Guest";
                r.PIN = guestCredential;
                r.DeviceId = deviceId;
                r.Email = "";
                r.ReferralCode = "";
                r.RegType = app::RegType::GUEST;
                rpc.RegisterUser(r, call);
            } else {
                rpc.LoginUser(*credentials, call, [] {});
            }
        },
        [&](const std::string& why) {
            std::fprintf(stderr, "pellino rpc: could not connect to %s: %s\n", server.EndpointUrl().c_str(),
                         why.c_str());
            phase = Phase::Done;
        });

    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (phase != Phase::Done) {
        // Short slices let the loop notice Done or the timeout soon after it happens.
        online->network->RunFor(0.01);
        auto now = std::chrono::steady_clock::now();
        // The measured time, not the 0.01 asked for, moves the clock, so scheduled timers keep to
        // real time when a slice runs long.
        time.AdvanceExact(std::chrono::duration<double>(now - last).count());
        last = now;
        scheduler.Update();
        // One limit covers connection, login and reply together: with 30 s, a connection that
        // takes 20 leaves 10 for the rest.
        if (std::chrono::duration<double>(now - start).count() > timeout) {
            if (phase == Phase::Connecting)
                std::fprintf(stderr, "pellino rpc: no connection within %.0f s\n", timeout);
            else
                std::fprintf(stderr,
                             "pellino rpc: no reply within %.0f s (a server with another payload key "
                             "drops every message)\n",
                             timeout);
            break;
        }
    }
    if (reply) {
        // endl flushes, so a closed pipe or full disk shows in the stream state tested next.
        std::cout << app::ToJson(*reply) << std::endl;
        if (!std::cout) return fail("standard output could not be written");
        exitCode = reply->Status ? 0 : 1;
    }
    // The disconnect needs the network to keep running for a moment, hence the short extra slice
    // before returning.
    server.Disconnect([] {});
    online->network->RunFor(0.2);
    return exitCode;
}

}  // namespace pellino::main
