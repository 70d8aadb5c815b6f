// Google Benchmark: the SignalR layers against raw Beast WebSockets on
// loopback, and what one hub server process holds. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <spdlog/spdlog.h>

#include "hub/HubServer.h"
#include "platform/http/NetworkService.h"
#include "platform/signalr/HubConnection.h"
#include "web/HttpServer.h"
#include "web/Router.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using json = nlohmann::json;
using pellino::platform::http::NetworkService;
using pellino::platform::signalr::ConnectionState;
using pellino::platform::signalr::HubConnection;
using pellino::platform::signalr::HubConnectionOptions;
using namespace pellino::server;

namespace {

// A typical encrypted RPC payload: Base64 of a few hundred bytes.
const std::string kPayload(344, 'Q');

// Drives the loop on the calling thread, one handler at a time, until the condition holds. The
// condition is tested before each handler, so one that is already true runs nothing. There is no
// time limit: the caller must wait for something a pending operation will bring about.
template <class Pred>
void RunUntil(asio::io_context& io, Pred pred) {
    while (!pred()) {
        // A loop that ran out of work stops itself; new work needs a restart.
        if (io.stopped()) io.restart();
        // The loop has just been restarted if it was stopped, so zero handlers means no operation
        // is outstanding. The condition could then never change, and going round again would spin
        // forever.
        if (io.run_one() == 0) {
            std::fprintf(stderr, "bench: the loop ran out of work\n");
            std::abort();
        }
    }
}

// Baseline: a Beast echo server and a Beast client on one io_context.
void BM_RawBeastEchoRoundTrip(benchmark::State& state) {
    asio::io_context io;
    // Port 0 lets the system pick a free port; the client reads it back from local_endpoint().
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    websocket::stream<beast::tcp_stream> server(io), client(io);
    bool accepted = false, connected = false;
    acceptor.async_accept([&](boost::system::error_code ec, tcp::socket s) {
        if (ec) return;
        // Both ends switch Nagle's algorithm off, so a small frame is not held back until earlier
        // data is acknowledged, which would swamp the round trip being measured.
        s.set_option(tcp::no_delay(true));
        beast::get_lowest_layer(server).socket() = std::move(s);
        server.async_accept([&](boost::system::error_code e) {
            if (e) std::fprintf(stderr, "bench: accept: %s\n", e.message().c_str());
            accepted = true;
        });
    });
    beast::get_lowest_layer(client).async_connect(acceptor.local_endpoint(), [&](boost::system::error_code ec) {
        if (ec) return;
        beast::get_lowest_layer(client).socket().set_option(tcp::no_delay(true));
        client.async_handshake("127.0.0.1", "/", [&](boost::system::error_code e) {
            if (e) std::fprintf(stderr, "bench: handshake: %s\n", e.message().c_str());
            connected = true;
        });
    });
    RunUntil(io, [&] { return accepted && connected; });
    // A server read is still pending when the function returns. Its handler refers to these
    // locals, but nothing runs the loop again, so it is destroyed with io and never called.
    beast::flat_buffer serverBuf, clientBuf;
    // Re-arms itself through the captured reference, so it must outlive the loop's last run. The
    // next read starts only once the write has completed: the write sends straight from serverBuf,
    // which may not be cleared or refilled before then.
    std::function<void()> echo = [&] {
        server.async_read(serverBuf, [&](boost::system::error_code ec, std::size_t) {
            if (ec) {
                std::fprintf(stderr, "bench: echo read: %s\n", ec.message().c_str());
                return;
            }
            server.text(true);
            server.async_write(serverBuf.data(), [&](boost::system::error_code ec2, std::size_t) {
                serverBuf.clear();
                if (!ec2) echo();
            });
        });
    };
    echo();
    for (auto _ : state) {
        bool done = false;
        client.text(true);
        client.async_write(asio::buffer(kPayload), [](boost::system::error_code, std::size_t) {});
        client.async_read(clientBuf, [&](boost::system::error_code ec, std::size_t) {
            if (ec) std::fprintf(stderr, "bench: client read: %s\n", ec.message().c_str());
            done = true;
        });
        RunUntil(io, [&] { return done; });
        // async_read appends to the buffer, so without this each iteration would add another 344
        // bytes.
        clientBuf.clear();
    }
}
// UseRealTime measures by the wall clock and also adds "/real_time" to the benchmark's name, which
// main needs for its lookup.
BENCHMARK(BM_RawBeastEchoRoundTrip)->UseRealTime();

// Server and clients share the loop of net, so a benchmark drives both ends from its own thread
// with RunUntil, as the raw baseline does. Members are destroyed in reverse order, so net, whose
// loop the others were given, goes last.
struct HubFixture {
    HubFixture() {
        HubServerOptions o;
        o.keepAlive = 10;
        hub = std::make_unique<HubServer>(net.Io(), router, o);
        hub->AddMethod("Event", "Echo", 1, [](HubCallContext&, const json& args) { return args[0]; });
        // The event goes to the calling connection only and is sent before the null result is
        // returned, so one invocation gives the client two things to wait for.
        hub->AddMethod("Event", "OnRequestEvent", 1, [this](HubCallContext& call, const json& args) {
            hub->Send(call.connection.connectionId, "Event", "EventResponse", json::array({args[0]}));
            return json();
        });
        http = std::make_unique<HttpServer>(net.Io(), router, HttpServerOptions{});
        if (auto err = http->Start()) std::fprintf(stderr, "bench: %s\n", err->c_str());
    }
    // Runs the loop until the start callback fires. An error passed to the callback is dropped, so
    // a caller that depends on the connection has to check State() itself.
    std::unique_ptr<HubConnection> Connect() {
        HubConnectionOptions o;
        o.url = http->BaseUrl() + "/signalr";
        o.hubs = {"Event"};
        auto c = std::make_unique<HubConnection>(net, o);
        bool done = false;
        c->Start([&](std::optional<std::string>) { done = true; });
        RunUntil(net.Io(), [&] { return done; });
        return c;
    }
    NetworkService net;
    Router router;
    std::unique_ptr<HubServer> hub;
    std::unique_ptr<HttpServer> http;
};

// An RPC as the client makes it: invoke, the server answers with a call, then the result.
void BM_HubRpcRoundTrip(benchmark::State& state) {
    HubFixture f;
    auto c = f.Connect();
    int replies = 0;
    c->On("Event", "EventResponse", [&](const json&) { ++replies; });
    for (auto _ : state) {
        bool result = false;
        int before = replies;
        c->Invoke("Event", "OnRequestEvent", json::array({kPayload}), [&](auto) { result = true; });
        // Both parts must arrive before the iteration ends: the callback writes to this
        // iteration's local result, and a late event would be counted towards the next one. With
        // replies at 4, the wait ends when it reaches 5 and the result is in.
        RunUntil(f.net.Io(), [&] { return result && replies > before; });
    }
}
BENCHMARK(BM_HubRpcRoundTrip)->UseRealTime();

// One invocation and its result, nothing else: the layers' cost per frame pair.
void BM_HubInvokeRoundTrip(benchmark::State& state) {
    HubFixture f;
    auto c = f.Connect();
    for (auto _ : state) {
        bool result = false;
        c->Invoke("Event", "Echo", json::array({kPayload}), [&](auto) { result = true; });
        RunUntil(f.net.Io(), [&] { return result; });
    }
}
BENCHMARK(BM_HubInvokeRoundTrip)->UseRealTime();

// Negotiate, connect, init, start and abort: one whole connection's life.
void BM_HubConnectionsPerSecond(benchmark::State& state) {
    HubFixture f;
    for (auto _ : state) {
        auto c = f.Connect();
        if (c->State() != ConnectionState::Connected) state.SkipWithError("connect failed");
        // Stopping and destroying the client both fall inside the timed iteration.
        c->Stop();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HubConnectionsPerSecond)->UseRealTime();

// Server calls delivered per second to many connected clients in one process.
void BM_HubBroadcastMessages(benchmark::State& state) {
    HubFixture f;
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<HubConnection>> clients;
    long received = 0;
    for (int i = 0; i < n; ++i) {
        clients.push_back(f.Connect());
        clients.back()->On("Event", "EventResponse", [&](const json&) { ++received; });
    }
    for (auto _ : state) {
        // Waiting for the full count keeps deliveries from spilling into the next iteration: with
        // 500 clients and 1000 received so far, the target is 1500.
        long target = received + n;
        f.hub->SendToAll("Event", "EventResponse", json::array({kPayload}));
        RunUntil(f.net.Io(), [&] { return received >= target; });
    }
    // An item is one delivered message, so 10 iterations with 500 clients count as 5000.
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["connections"] = static_cast<double>(f.hub->Connections().size());
}
BENCHMARK(BM_HubBroadcastMessages)->Arg(500)->UseRealTime();

// Prints the usual console table and also keeps the real time of each benchmark by name, so that
// main can compare them after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // One figure per benchmark: the single run, or the median of repetitions.
        for (const auto& r : runs) {
            // With repetitions, the single runs are stored first under the same name and the
            // median then overwrites them; mean, deviation and other aggregates are passed over.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            times[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a command-line filter has no entry, and its ratio is then not
    // printed. Times of 130 and 100 would print x1.30.
    auto raw = reporter.times.find("BM_RawBeastEchoRoundTrip/real_time");
    auto hub = reporter.times.find("BM_HubRpcRoundTrip/real_time");
    if (raw != reporter.times.end() && hub != reporter.times.end() && raw->second > 0) {
        std::printf("hub RPC round trip (call, server call, result) / raw Beast echo round trip: x%.2f (aim: at most x1.3)\n",
                    hub->second / raw->second);
    }
    auto echo = reporter.times.find("BM_HubInvokeRoundTrip/real_time");
    if (raw != reporter.times.end() && echo != reporter.times.end() && raw->second > 0) {
        std::printf("hub invocation round trip (call, result) / raw Beast echo round trip: x%.2f\n", echo->second / raw->second);
    }
    benchmark::Shutdown();
    return 0;
}
