/*
 * Starts the notifier program as a child process for each message and keeps its process id, so
 * that the next Show can collect the finished ones and the destructor can wait for the rest.
 */
#include "lobby/push/DesktopNotifier.h"

#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/device/Device.h"

namespace pellino::lobby {

DesktopNotifier::DesktopNotifier(std::string programPath, bool enabled)
    : program_(std::move(programPath)), enabled_(enabled) {}

DesktopNotifier::~DesktopNotifier() { Reap(true); }

void DesktopNotifier::Reap(bool wait) {
    // waitpid gives 0 only under WNOHANG for a child that is still running, which stays listed; a
    // collected child or an error drops the id.
    std::erase_if(children_, [wait](pid_t pid) { return waitpid(pid, nullptr, wait ? 0 : WNOHANG) != 0; });
}

bool DesktopNotifier::Show(const std::string& title, const std::string& body) {
    spdlog::info("DesktopNotifier::{}: {}", title, body);
    Reap(false);
    if (!enabled_ || program_.empty() || access(program_.c_str(), X_OK) != 0) return false;
    // The bare "--" ends the options, so a title that starts with a dash is still taken as text.
    std::vector<std::string> argv = {program_, "--app-name=Pellino", "--", title.empty() ? std::string("Pellino") : title,
                                     body};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = platform::Device::OpenerEnvironment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program_.c_str(), nullptr, nullptr, args.data(), envp.data()) != 0) return false;
    children_.push_back(pid);
    ++shown_;
    return true;
}

}  // namespace pellino::lobby
