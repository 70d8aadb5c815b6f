#pragma once
// Starts the real pellino-server on a free loopback port with a temporary data folder,
// for end-to-end tests: the address comes from its first line on standard output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <regex>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace pellino::testing {

class ServerProcess {
public:
    // A fixed 32-character key shared with the test's client.
    static constexpr const char* Key = "e2e-test-key-0123456789abcdefghi";

    explicit ServerProcess(std::map<std::string, std::string> env = {}) : env_(std::move(env)) {}
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts on `listen` (port 0: any free port); false with the reason in Error().
    bool Start(const std::string& listen = "127.0.0.1:0", double timeoutSeconds = 20.0) {
        int out[2];
        if (pipe(out) != 0) return Fail("pipe failed");
        pid_ = fork();
        if (pid_ < 0) return Fail("fork failed");
        if (pid_ == 0) {
            // A test that dies must not leave its server behind (holding the test's output open).
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            setenv("PELLINO_PAYLOAD_KEY", Key, 1);
            setenv("PELLINO_SERVER_PIN_ITERATIONS", "1000", 1);
            setenv("PELLINO_SERVER_LOG_LEVEL", "warn", 1);
            for (const auto& [k, v] : env_) setenv(k.c_str(), v.c_str(), 1);
            std::string dataDir = data_.Path();
            execl(PELLINO_SERVER_BINARY, PELLINO_SERVER_BINARY, "--listen", listen.c_str(), "--data-dir", dataDir.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        fd_ = out[0];
        std::string line;
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (line.find('\n') == std::string::npos) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0) return Fail("no listening line in time");
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char buf[256];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return Fail("the server exited before listening");
            line.append(buf, static_cast<std::size_t>(n));
        }
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) != 0) return Fail("unexpected first line: " + line);
        address_ = line.substr(prefix.size(), line.find('\n') - prefix.size());
        return true;
    }

    // Stops the process (SIGTERM, then SIGKILL) and waits for it; the data folder stays.
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            for (int i = 0; i < 200; ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                usleep(10000);
            }
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
            }
        }
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    // Kills the process at once (SIGKILL: nothing is finished or flushed, as in a crash) and
    // waits for it; the data folder stays.
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    // Stops and starts again on the same port with the same data.
    bool Restart() {
        std::string same = address_;
        Stop();
        return Start(same);
    }

    const std::string& Address() const { return address_; }  // "127.0.0.1:PORT"
    std::string BaseUrl() const { return "http://" + address_ + "/"; }
    std::string HubUrl() const { return "http://" + address_ + "/signalr"; }
    std::string DataDir() const { return data_.Path(); }
    std::string Database() const { return data_.Path() + "/pellino-server.db"; }
    const std::string& Error() const { return error_; }

    // The last code (4 to 6 digits) the server's development outbox holds for a mobile number
    // or address; empty when none. Tests link sqlite3 for it.
    std::string LastCode(const std::string& target) const {
        sqlite3* db = nullptr;
        std::string code;
        if (sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT body FROM outbox WHERE target = ? ORDER BY id DESC LIMIT 1", -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st, 1, target.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW) {
                    std::string body = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                    std::smatch m;
                    if (std::regex_search(body, m, std::regex("([0-9]{4,6})"))) code = m[1];
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return code;
    }

private:
    bool Fail(std::string why) {
        error_ = std::move(why);
        Stop();
        return false;
    }
    std::map<std::string, std::string> env_;
    TempDir data_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string address_;
    std::string error_;
};

}  // namespace pellino::testing
