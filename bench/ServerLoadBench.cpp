// The room server under load: the real pellino-server process on a free loopback port with a
// fresh database per load level, and as many scripted players over real WebSocket connections
// (bench/ScriptedPlayer) playing Ludo at 2-seat and 4-seat tables. Measures, per level, the delay
// from a seat's ON_DICE_ROLL to the last seat's ON_DICE_ROLL_RESPONSE (median, 99th percentile,
// maximum and the ratios to the lowest level, one table on an idle server), the server's share
// of a core and its peak memory.
//
//   pellino_bench_server_load [--players 2,500,2000,5000] [--seconds 20] [--think-ms 0]
//                             [--threads N] [--four-seat-percent 20] [--server PATH]
//                             [--server-nice N] [--samples PREFIX]
// --samples writes each level's delays to PREFIX-<players>.tsv; --server-nice runs the server at
// that priority (below 0 needs root: a busy shared machine then takes less of its processor).
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <signal.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RollLatency.h"
#include "ScriptedPlayer.h"
#include "platform/crypto/Crypto.h"

using namespace pellino;
using namespace pellino::bench;
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

struct Options {
    std::vector<int> Players{2, 500, 2000, 5000};
    double Seconds = 20;
    double ThinkMs = 0;
    int Threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 3, 1u, 8u));
    int FourSeatPercent = 20;
    double SetUpTimeout = 180;
    std::string Server = PELLINO_SERVER_BINARY;
    int ServerNice = 0;         // --server-nice: the server's scheduling priority (root may go below 0)
    std::string SamplesPrefix;  // --samples: each level's delays to PREFIX-<players>.tsv
};

// The server process of one level: its own data folder and configuration, killed with the bench.
class LoadServer {
public:
    ~LoadServer() { Stop(); }

    std::optional<std::string> Start(const std::string& bin, const std::string& key, int nice) {
        char tmpl[] = "/tmp/pellino-load-XXXXXX";
        if (!mkdtemp(tmpl)) return "no temporary folder";
        dir_ = tmpl;
        const std::string config = dir_ + "/server.toml";
        {
            std::ofstream f(config);
            // Enough chips for every player to keep playing at the pool's stake all run long.
            f << "[welcome]\ncoins = 10000000\nfun_coins = 0\n";
            f.close();
            if (!f) return "cannot write " + config;
        }
        int out[2];
        if (pipe(out) != 0) return "pipe failed";
        pid_ = fork();
        if (pid_ < 0) return "fork failed";
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            setenv("PELLINO_PAYLOAD_KEY", key.c_str(), 1);
            setenv("PELLINO_SERVER_CONFIG", config.c_str(), 1);
            // Guest accounts are made by the thousand: a short PIN hash (the bench measures play).
            setenv("PELLINO_SERVER_PIN_ITERATIONS", "1000", 1);
            setenv("PELLINO_SERVER_LOG_LEVEL", "warn", 1);
            if (nice != 0 && setpriority(PRIO_PROCESS, 0, nice) != 0) std::fprintf(stderr, "bench: the server's priority was not changed\n");
            const std::string data = dir_ + "/data";
            execl(bin.c_str(), bin.c_str(), "--listen", "127.0.0.1:0", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        fd_ = out[0];
        std::string line;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (line.find('\n') == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) return "the server printed no listening line in time";
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[256];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return "the server exited before listening";
            line.append(buf, static_cast<std::size_t>(n));
        }
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) return "unexpected first line: " + line;
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
        return std::nullopt;
    }

    // Processor seconds used so far (user and system).
    double CpuSeconds() const {
        std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(f)), {});
        auto close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        // Fields after the name start at the state (3); utime is 14 and stime 15.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stod(field);
            if (i == 15) stime = std::stod(field);
        }
        return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // Seconds the server's thread was ready to run but waited for a processor (a busy machine).
    double RunQueueSeconds() const {
        std::ifstream f("/proc/" + std::to_string(pid_) + "/schedstat");
        double running = 0, waiting = 0;
        f >> running >> waiting;
        return waiting / 1e9;
    }

    // Peak resident memory in MiB.
    double PeakMiB() const {
        std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(f, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
        return 0;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            for (int i = 0; i < 1000 && waitpid(pid_, nullptr, WNOHANG) != pid_; ++i) usleep(10000);
            if (kill(pid_, 0) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
        dir_.clear();
    }

    std::uint16_t Port() const { return port_; }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// One client thread: its io_context, cipher and players. Set-ups run a few at a time, so the
// server's listener and the registrations are not flooded all at once.
struct Worker {
    static constexpr int MaxSetUps = 8;
    asio::io_context Io;
    net::PayloadCipher Cipher;
    std::mt19937 Random;
    std::vector<std::shared_ptr<ScriptedPlayer>> Players;
    std::size_t Next = 0;
    int InSetUp = 0;
    std::thread Thread;

    Worker(net::PayloadCipher cipher, unsigned seed) : Cipher(std::move(cipher)), Random(seed) {}

    void LaunchMore() {
        while (InSetUp < MaxSetUps && Next < Players.size()) {
            ++InSetUp;
            auto& p = Players[Next++];
            asio::co_spawn(Io, p->Run([this](bool) {
                --InSetUp;
                asio::post(Io, [this] { LaunchMore(); });
            }),
                           asio::detached);
        }
    }
};

double CpuSecondsOfSelf() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

struct LevelResult {
    int Players = 0;
    int Tables = 0;
    int Seated = 0;
    RollLatency::Summary Latency;
    double RollsPerSecond = 0;
    double ServerCpuShare = 0;  // of one core
    double ServerWaitShare = 0;  // of the time, ready to run but without a processor
    double ServerPeakMiB = 0;
    double BenchCpuShare = 0;
    long TurnSkips = 0;
    long SecondTries = 0;
    long Games = 0;
    int Failed = 0;
    bool Ok = false;
};

LevelResult RunLevel(const Options& o, int players, const std::string& key) {
    LevelResult r;
    // Whole tables only: a share of 4-seat tables, the rest 2-seat.
    int four = players >= 8 ? players * o.FourSeatPercent / 100 / 4 * 4 : 0;
    int two = (players - four) / 2 * 2;
    r.Players = four + two;
    r.Tables = four / 4 + two / 2;

    LoadServer server;
    if (auto error = server.Start(o.Server, key, o.ServerNice)) {
        std::fprintf(stderr, "bench: server: %s\n", error->c_str());
        return r;
    }
    RollLatency latency;
    LoadCounters counters;
    std::atomic<bool> tablesOpen{false};
    const int threads = std::max(1, std::min(o.Threads, r.Players));
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0; t < threads; ++t) workers.push_back(std::make_unique<Worker>(*net::PayloadCipher::Create(key), 1000u + static_cast<unsigned>(t)));
    for (int i = 0; i < r.Players; ++i) {
        Worker& w = *workers[static_cast<std::size_t>(i % threads)];
        PlayerSetup s;
        s.Port = server.Port();
        s.Login = "load-" + std::to_string(i);
        s.MaxPlayers = i < four ? 4 : 2;
        s.Pool = "CASH_LUDO_ONLINE_CLASSIC_" + std::to_string(s.MaxPlayers) + "_10";
        // One table alone is the idle baseline: nothing else waits at the server, so it plays
        // as fast as it can for enough samples whatever the pace of the loaded levels.
        s.ThinkSeconds = r.Tables > 1 ? o.ThinkMs / 1000.0 : 0.0;
        w.Players.push_back(std::make_shared<ScriptedPlayer>(PlayerContext{w.Io, w.Cipher, latency, counters, w.Random, tablesOpen}, std::move(s)));
    }
    for (auto& w : workers) {
        Worker* wp = w.get();
        asio::post(wp->Io, [wp] { wp->LaunchMore(); });
        wp->Thread = std::thread([wp] {
            auto guard = asio::make_work_guard(wp->Io);
            wp->Io.run();
        });
    }

    // Every account made, then every table started (or the set-up gave up).
    const auto setUpStart = std::chrono::steady_clock::now();
    auto lastReport = setUpStart;
    auto waitFor = [&](auto done) {
        while (!done() && std::chrono::steady_clock::now() - setUpStart < std::chrono::duration<double>(o.SetUpTimeout)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() - lastReport > std::chrono::seconds(5)) {
                lastReport = std::chrono::steady_clock::now();
                std::fprintf(stderr, "bench: %d players: %d connected, %d registered, %d seated, %d failed\n", r.Players,
                             counters.Connected.load(), counters.Registered.load(), counters.Seated.load(), counters.Failed.load());
            }
        }
    };
    waitFor([&] { return counters.Registered + counters.Failed >= r.Players; });
    const double registerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - setUpStart).count();
    tablesOpen = true;
    waitFor([&] { return counters.Seated + counters.Failed >= r.Players; });
    const double setUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - setUpStart).count();
    r.Seated = counters.Seated;
    std::fprintf(stderr, "bench: %d players: accounts in %.1f s, %d seated at %d tables %.1f s later (%d failed)\n", r.Players,
                 registerSeconds, r.Seated, r.Tables, setUpSeconds - registerSeconds, counters.Failed.load());

    const double serverCpu0 = server.CpuSeconds(), serverWait0 = server.RunQueueSeconds(), benchCpu0 = CpuSecondsOfSelf();
    const long rolls0 = counters.Rolls, skips0 = counters.TurnSkips, tries0 = counters.SecondTries, games0 = counters.Games;
    const auto t0 = std::chrono::steady_clock::now();
    latency.Start();
    std::this_thread::sleep_for(std::chrono::duration<double>(o.Seconds));
    latency.Stop();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.ServerCpuShare = (server.CpuSeconds() - serverCpu0) / wall;
    r.ServerWaitShare = (server.RunQueueSeconds() - serverWait0) / wall;
    r.BenchCpuShare = (CpuSecondsOfSelf() - benchCpu0) / wall;
    r.RollsPerSecond = static_cast<double>(counters.Rolls - rolls0) / wall;
    r.TurnSkips = counters.TurnSkips - skips0;
    r.SecondTries = counters.SecondTries - tries0;
    r.Games = counters.Games - games0;
    // The rolls sent before the stop get their answers.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    r.Latency = latency.Summarise();
    if (!o.SamplesPrefix.empty()) {
        const std::string path = o.SamplesPrefix + "-" + std::to_string(r.Players) + ".tsv";
        if (!latency.WriteSamples(path)) std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
    }
    r.ServerPeakMiB = server.PeakMiB();
    r.Failed = counters.Failed;
    for (auto& w : workers) w->Io.stop();
    for (auto& w : workers) w->Thread.join();
    for (auto& w : workers) w->Players.clear();
    workers.clear();
    server.Stop();
    r.Ok = r.Seated == r.Players && r.Failed == 0 && r.Latency.Count > 0;
    return r;
}

std::optional<std::vector<int>> ParseList(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        try {
            int n = std::stoi(item);
            if (n < 2) return std::nullopt;
            out.push_back(n);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: pellino_bench_server_load [--players 2,500,2000,5000] [--seconds 20] [--think-ms 0]\n"
                 "                                 [--threads N] [--four-seat-percent 20] [--server PATH]\n"
                 "                                 [--server-nice N] [--samples PREFIX]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        try {
            if (arg == "--players") {
                auto list = ParseList(value);
                if (!list) return Usage();
                o.Players = *list;
            } else if (arg == "--seconds") {
                o.Seconds = std::stod(value);
            } else if (arg == "--think-ms") {
                o.ThinkMs = std::stod(value);
            } else if (arg == "--threads") {
                o.Threads = std::max(1, std::stoi(value));
            } else if (arg == "--four-seat-percent") {
                o.FourSeatPercent = std::clamp(std::stoi(value), 0, 100);
            } else if (arg == "--server-nice") {
                o.ServerNice = std::clamp(std::stoi(value), -20, 19);
            } else if (arg == "--samples") {
                o.SamplesPrefix = value;
            } else if (arg == "--server") {
                o.Server = value;
            } else {
                return Usage();
            }
        } catch (const std::exception&) {
            return Usage();
        }
    }
    // A connection per player on this side, and as many on the server's (it inherits the limit).
    const int most = *std::max_element(o.Players.begin(), o.Players.end());
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t wanted = static_cast<rlim_t>(most) + 512;
    if (files.rlim_cur < wanted) {
        files.rlim_cur = std::min(files.rlim_max, std::max(wanted, files.rlim_cur));
        if (setrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < wanted) {
            std::fprintf(stderr, "bench: %d players need %llu open files; the hard limit is %llu\n", most,
                         static_cast<unsigned long long>(wanted), static_cast<unsigned long long>(files.rlim_max));
            return 1;
        }
    }
    // A key of this run only, shared by the server and the scripted players.
    const std::string key = platform::Crypto::ToHex(platform::Crypto::RandomBytes(16));
    if (key.size() != 32) {
        std::fprintf(stderr, "bench: no random bytes for the payload key\n");
        return 1;
    }

    std::printf("server load: Ludo tables (%d%% of players at 4 seats) over loopback, %d client threads, %s\n", o.FourSeatPercent,
                o.Threads, o.ThinkMs > 0 ? ("players act " + std::to_string(static_cast<int>(o.ThinkMs)) + " ms (+-50%) after their turn").c_str()
                                         : "players act as soon as their turn comes");
    std::printf("%u cores, load average %s at the start; %.0f s measured per level\n", std::thread::hardware_concurrency(),
                LoadAverage().c_str(), o.Seconds);
    std::printf("delay from ON_DICE_ROLL to the last seat's ON_DICE_ROLL_RESPONSE; a level of one table is the idle server\n");
    std::printf("%8s %7s %8s %9s %8s %8s %15s %8s %7s %8s %8s %6s\n", "players", "tables", "rolls/s", "median ms", "p99 ms", "max ms",
                "x idle med/p99", "server %", "wait %", "peak MiB", "bench %", "skips");
    std::fflush(stdout);
    bool ok = true;
    std::optional<LevelResult> idle;
    for (int n : o.Players) {
        LevelResult r = RunLevel(o, n, key);
        ok = ok && r.Ok;
        if (!idle && r.Latency.Count > 0) idle = r;
        char ratio[32] = "-";
        if (idle && idle->Latency.MedianMs > 0 && idle->Latency.P99Ms > 0)
            std::snprintf(ratio, sizeof ratio, "x%.2f/x%.2f", r.Latency.MedianMs / idle->Latency.MedianMs, r.Latency.P99Ms / idle->Latency.P99Ms);
        std::printf("%8d %7d %8.0f %9.2f %8.2f %8.2f %15s %8.1f %7.1f %8.1f %8.1f %6ld\n", r.Players, r.Tables, r.RollsPerSecond,
                    r.Latency.MedianMs, r.Latency.P99Ms, r.Latency.MaxMs, ratio, r.ServerCpuShare * 100, r.ServerWaitShare * 100, r.ServerPeakMiB,
                    r.BenchCpuShare * 100, r.TurnSkips);
        if (r.Seated < r.Players || r.Failed > 0 || r.Latency.Unanswered > 0 || r.SecondTries > 0)
            std::printf("         (%d of %d seated, %d failed, %zu rolls unanswered, %ld pawn choices sent again)\n", r.Seated, r.Players,
                        r.Failed, r.Latency.Unanswered, r.SecondTries);
        std::fflush(stdout);
    }
    std::printf("aim: 5000 players with the 99th percentile under 20 ms\n");
    return ok ? 0 : 1;
}
