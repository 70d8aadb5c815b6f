#pragma once
// Online tables end to end: one real pellino-server on a free loopback port and separate
// `pellino --headless --autoplay --exit-after-game` client processes, each on its own data folder
// with its own guest account (registered by `pellino rpc --guest`, which remembers the login in
// that folder, so the client logs in as a person who registered earlier would).
//
// Pacing: a headless client with an open connection runs its frames on the real clock (the
// server's turn timers are real time), and its own animations at --time-scale; nothing here
// waits a fixed time for an outcome: every wait is for a process, a line or a database row,
// with a generous cap that only a hung game reaches.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/rpc/ServerProcess.h"
#include "support/TempDir.h"

namespace pellino::testing {

// Welcome chips of every new account (whole chips; the ledger keeps hundredths).
inline constexpr std::int64_t WelcomeChips = 100;
inline constexpr std::int64_t Cents = 100;

// A child process with its standard output and error in files.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& args, const std::string& outFile, const std::string& errFile) {
        out_ = outFile;
        err_ = errFile;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            const int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (o < 0 || e < 0) _exit(126);
            dup2(o, STDOUT_FILENO);
            dup2(e, STDERR_FILENO);
            // The clients' taps and room events go to their logs (standard error).
            setenv("PELLINO_LOG", "info", 1);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        exited_ = false;
        return true;
    }
    // Waits for the exit; nothing when it is still running after `seconds`.
    std::optional<int> Wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!exited_) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return code_;
    }
    bool Running() { return pid_ > 0 && !Wait(0).has_value(); }
    void Signal(int sig) {
        if (pid_ > 0 && !exited_) kill(pid_, sig);
    }
    void Kill() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            Wait(10);
        }
    }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    pid_t pid_ = -1;
    bool exited_ = true;
    int code_ = -1;
    std::string out_, err_;
};

// One seat's client: its data folder, account and process.
struct Seat {
    std::string name;
    TempDir data;
    std::string userId;
    ChildProcess process;
    int starts = 0;

    std::string OutFile() const { return data.File("stdout.txt"); }
    std::string ErrFile() const { return data.File("stderr.txt"); }
    // The result line printed by --exit-after-game (the line that starts with "{").
    std::optional<nlohmann::json> Result() const {
        std::istringstream lines(process.Out());
        std::string line;
        std::optional<nlohmann::json> out;
        while (std::getline(lines, line))
            if (!line.empty() && line.front() == '{') {
                auto j = nlohmann::json::parse(line, nullptr, false);
                if (!j.is_discarded()) out = j;
            }
        return out;
    }
    // The code printed by --play private --create.
    std::string TableCode() const {
        const std::string prefix = "private table code: ";
        std::istringstream lines(process.Out());
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        return {};
    }
    // Pawns home per user id, as this client's board showed them at the result.
    std::map<std::string, int> BoardAtResult() const {
        const std::string prefix = "pellino: autoplay: result board: ";
        std::istringstream lines(process.Err());
        std::string line;
        std::map<std::string, int> out;
        while (std::getline(lines, line)) {
            const auto at = line.find(prefix);
            if (at == std::string::npos) continue;
            std::istringstream rest(line.substr(at + prefix.size()));
            std::string user, word;
            int home = -1;
            if (rest >> user >> word >> home) out[user] = home;
        }
        return out;
    }
    std::string Log() const { return "---- " + name + " stderr ----\n" + process.Err(); }
};

class OnlineTables : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream f(config_.File("server.toml"));
        f << "[welcome]\ncoins = " << WelcomeChips << "\nfun_coins = " << WelcomeChips << "\n";
        // Short table timers: a seat that is away (killed, in the background) costs the game
        // seconds, not minutes. The clients answer their turns well within them.
        f << "[tables]\naction_time = " << ActionTime << "\nwait_time = 60\nplayer_ttl = 60\nready_time = 30\nemoji_cost = 1\n";
        f.close();
        server_ = std::make_unique<ServerProcess>(
            std::map<std::string, std::string>{{"PELLINO_SERVER_CONFIG", config_.File("server.toml")}});
        ASSERT_TRUE(server_->Start()) << server_->Error();
        WriteClientConfig();
    }

    void TearDown() override {
        for (auto& s : seats_) s->process.Kill();
        if (!server_) return;
        // Every chip in the database is one the server issued: the accounts' rows and the
        // house's share add up to the welcome credits, in both currencies.
        for (const char* currency : {"Coins", "FunCoins"}) {
            const std::string c = std::string("'") + currency + "'";
            const auto issued = QueryInt("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE reason = 'welcome' AND currency = " + c);
            const auto held = QueryInt("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE currency = " + c);
            const auto house = QueryInt("SELECT COALESCE(SUM(amount), 0) FROM house_ledger WHERE currency = " + c);
            EXPECT_EQ(held + house, issued) << currency << ": the ledger does not balance";
        }
        if (HasFailure())
            for (auto& s : seats_) std::fprintf(stderr, "%s\n", s->Log().c_str());
    }

    // A new guest account on its own data folder.
    Seat& AddSeat(const std::string& name) {
        seats_.push_back(std::make_unique<Seat>());
        Seat& s = *seats_.back();
        s.name = name;
        ChildProcess rpc;
        const std::string out = s.data.File("register.out");
        EXPECT_TRUE(rpc.Start({PELLINO_CLIENT_BINARY, "rpc", "--guest", "--config", clientConfig_, "--data-dir",
                               s.data.Path(), "--timeout", "20", "getprofile"},
                              out, s.data.File("register.err")));
        const auto code = rpc.Wait(40);
        EXPECT_EQ(code, 0) << name << ": the guest registration failed: " << rpc.Err() << rpc.Out();
        auto reply = nlohmann::json::parse(rpc.Out(), nullptr, false);
        if (!reply.is_discarded() && reply.contains("Data") && reply["Data"].is_object())
            s.userId = reply["Data"].value("UserId", "");
        EXPECT_FALSE(s.userId.empty()) << name << ": no user id in " << rpc.Out();
        return s;
    }

    // Starts (or restarts, on the same data folder) the seat's client with these table options.
    void Launch(Seat& s, const std::vector<std::string>& table, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {PELLINO_CLIENT_BINARY, "--headless", "--config", clientConfig_, "--data-dir",
                                         s.data.Path(), "--autoplay", "--exit-after-game", "--time-scale", TimeScale};
        args.insert(args.end(), table.begin(), table.end());
        args.insert(args.end(), more.begin(), more.end());
        ++s.starts;
        ASSERT_TRUE(s.process.Start(args, s.OutFile(), s.ErrFile())) << "fork failed";
    }

    // The host creates a private table for a bet of 10 and prints its code; empty (recorded as a
    // failure) when no code comes.
    std::string HostPrivateTable(Seat& host, int players, const std::string& mode) {
        Launch(host, {"--play", "private", "--create", "--players", std::to_string(players), "--bet", "10", "--chips",
                      "cash", "--mode", mode});
        EXPECT_TRUE(Eventually([&] { return !host.TableCode().empty() || !host.process.Running(); }, 60))
            << "no table code";
        EXPECT_FALSE(host.TableCode().empty()) << "the host ended before printing a code";
        return host.TableCode();
    }

    // Waits for every seat's client to end; their exit codes in seat order (-1: still running).
    // A client that ends without its result ends the wait: the others cannot finish that game.
    std::vector<int> WaitAll(double seconds = GameCap) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::vector<std::optional<int>> codes(seats_.size());
        while (std::chrono::steady_clock::now() < end) {
            bool running = false, failed = false;
            for (std::size_t i = 0; i < seats_.size(); ++i) {
                if (!codes[i]) codes[i] = seats_[i]->process.Wait(0);
                running = running || !codes[i];
                failed = failed || (codes[i] && *codes[i] != 0);
            }
            if (!running || failed) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::vector<int> out;
        for (auto& c : codes) out.push_back(c.value_or(-1));
        return out;
    }

    // Waits until pred() holds (polled), up to `seconds`.
    static bool Eventually(const std::function<bool()>& pred, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    std::int64_t QueryInt(const std::string& sql) const {
        sqlite3* db = nullptr;
        std::int64_t out = -1;
        if (sqlite3_open_v2(server_->Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                out = sqlite3_column_int64(st, 0);
            else
                ADD_FAILURE() << "query failed: " << sql << ": " << sqlite3_errmsg(db);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    std::int64_t Balance(const Seat& s, const std::string& currency) const {
        return QueryInt("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE currency = '" + currency + "' AND user_id = " + s.userId);
    }
    std::int64_t Rows(const std::string& where) const { return QueryInt("SELECT COUNT(*) FROM " + where); }

    // The money of one settled game at a table of `bet` chips: every seat paid the stake, the
    // winner got the pot less the table charge, the house kept the charge; the results agree.
    void ExpectSettled(const std::string& currency, std::int64_t bet, int chargePercent = 10) {
        const auto n = static_cast<std::int64_t>(seats_.size());
        const std::int64_t pot = bet * Cents * n;
        const std::int64_t charge = pot * chargePercent / 100;
        EXPECT_EQ(Rows("hands WHERE status = 'settled'"), 1);
        EXPECT_EQ(QueryInt("SELECT COALESCE(SUM(amount), 0) FROM house_ledger WHERE currency = '" + currency + "'"), charge);
        int winners = 0;
        for (auto& s : seats_) {
            auto r = s->Result();
            ASSERT_TRUE(r) << s->name << " printed no result";
            EXPECT_EQ((*r)["players"], n) << s->name;
            const int rank = (*r)["rank"].get<int>();
            const double amount = (*r)["amount"].get<double>();
            if (rank == 1) {
                ++winners;
                EXPECT_EQ(amount * Cents, static_cast<double>(pot - charge)) << s->name;
                EXPECT_EQ(Balance(*s, currency), WelcomeChips * Cents - bet * Cents + pot - charge) << s->name;
                EXPECT_EQ(Rows("game_results WHERE win_rank = 1 AND user_id = " + s->userId), 1) << s->name;
            } else {
                EXPECT_EQ(amount, 0) << s->name;
                EXPECT_EQ(Balance(*s, currency), WelcomeChips * Cents - bet * Cents) << s->name;
            }
        }
        EXPECT_EQ(winners, 1);
    }

    // Every seat printed the same room, and a result the others agree on.
    void ExpectSameTable() {
        std::optional<std::string> room;
        for (auto& s : seats_) {
            auto r = s->Result();
            ASSERT_TRUE(r) << s->name << " printed no result";
            ASSERT_TRUE((*r)["room"].is_string()) << s->name << ": " << r->dump();
            if (!room) room = (*r)["room"].get<std::string>();
            EXPECT_EQ((*r)["room"].get<std::string>(), *room) << s->name;
        }
    }

    static constexpr const char* TimeScale = "10";
    static constexpr int ActionTime = 8;
    // The cap of a whole game; a healthy one ends far sooner.
    static constexpr double GameCap = 150;

    std::unique_ptr<ServerProcess> server_;
    std::vector<std::unique_ptr<Seat>> seats_;

private:
    void WriteClientConfig() {
        clientConfig_ = config_.File("client.toml");
        std::ofstream c(clientConfig_);
        c << "room_server = \"http://" << server_->Address() << "\"\n"
          << "allow_plain_http = true\n"
          << "payload_key = \"" << ServerProcess::Key << "\"\n";
    }

    TempDir config_;
    std::string clientConfig_;
};

}  // namespace pellino::testing
