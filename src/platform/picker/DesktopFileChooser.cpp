/*
 * Shows a file dialog by running an external program as a child process and reading the chosen
 * path from its standard output. Find selects a usable program, the constructor starts it with a
 * pipe, and the caller then repeats Poll until it returns something other than Running. A positive
 * pid_ stands for a child that has not been waited for yet, and a non-negative fd_ for a pipe end
 * still to be closed; Poll, Finish and the destructor keep to this.
 */
#include "platform/picker/DesktopFileChooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/device/Device.h"

namespace pellino::platform::picker {

namespace {
constexpr std::size_t kMaxOutput = 8192;  // one path and a line break
}

// The order is the preference, as Find returns the first program it can run.
std::vector<DesktopFileChooser::Program> DesktopFileChooser::DefaultPrograms() {
    return {{"/usr/bin/zenity", Kind::Zenity}, {"/usr/bin/kdialog", Kind::KDialog}};
}

std::optional<DesktopFileChooser::Program> DesktopFileChooser::Find(const std::vector<Program>& programs) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Without a display the dialog could not appear. A variable that is set but empty counts as
    // missing.
    if ((!x11 || !*x11) && (!wayland || !*wayland)) return std::nullopt;
    for (const auto& p : programs)
        if (!p.path.empty() && p.path.front() == '/' && access(p.path.c_str(), X_OK) == 0) return p;
    return std::nullopt;
}

std::vector<std::string> DesktopFileChooser::Arguments(const Program& program, const std::string& title,
                                                       const std::string& startFolder) {
    // The trailing slash marks the value as a folder to open in, not a file to preselect:
    // "/home/u" becomes "/home/u/".
    std::string folder = startFolder.empty() || startFolder.back() == '/' ? startFolder : startFolder + "/";
    if (program.kind == Kind::KDialog)
        return {program.path, "--title", title, "--getopenfilename", folder.empty() ? "." : folder,
                "*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG|Pictures"};
    std::vector<std::string> args{program.path, "--file-selection", "--title=" + title,
                                  "--file-filter=Pictures | *.png *.jpg *.jpeg *.PNG *.JPG *.JPEG"};
    if (!folder.empty()) args.push_back("--filename=" + folder);
    return args;
}

DesktopFileChooser::DesktopFileChooser(Program program, const std::string& title, const std::string& startFolder) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its
    // standard output does not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0) {
        Finish(State::Failed, std::string("pipe: ") + std::strerror(errno));
        return;
    }
    std::vector<std::string> argv = Arguments(program, title, startFolder);
    std::vector<char*> args;
    // These pointers lead into the strings of argv, which must stay unchanged until the child has
    // been started. The same goes for env below.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = Device::OpenerEnvironment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.path.c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy. While this one stayed open, the pipe could not reach its end.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        // posix_spawn returns the error code itself, so the text comes from rc and not from errno.
        Finish(State::Failed, program.path + ": " + std::strerror(rc));
        return;
    }
    pid_ = pid;
    fd_ = out[0];
    // Affects only the reading end, so Poll does not block on it while the child's writes work as
    // usual.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

DesktopFileChooser::~DesktopFileChooser() {
    if (pid_ > 0) {
        // The wait after the signal collects the child, which would otherwise remain as a zombie;
        // it blocks until the child has ended.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
}

// Closes the pipe but leaves pid_ alone, so a started child has to be waited for before this is
// called.
void DesktopFileChooser::Finish(State state, std::string error) {
    state_ = state;
    error_ = std::move(error);
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

DesktopFileChooser::State DesktopFileChooser::Poll() {
    if (state_ != State::Running) return state_;
    char buf[1024];
    while (true) {
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) {
            // With 8000 bytes held, another 300 would make 8300, over the limit, so the child is
            // stopped and collected.
            if (output_.size() + static_cast<std::size_t>(n) > kMaxOutput) {
                kill(pid_, SIGTERM);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                Finish(State::Failed, "the file chooser wrote too much");
                return state_;
            }
            output_.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // nothing more for now (EAGAIN) or the end of its output
    }
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    // Zero means the child is still running, so the caller has to poll again.
    if (done == 0) return state_;
    // Once collected, the number may be given to another process, so the destructor must not
    // signal it.
    pid_ = -1;
    if (done < 0) {
        Finish(State::Failed, std::string("waitpid: ") + std::strerror(errno));
        return state_;
    }
    // Whatever it wrote before ending.
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0 && output_.size() < kMaxOutput;)
        output_.append(buf, static_cast<std::size_t>(n));
    if (!WIFEXITED(status)) {
        Finish(State::Failed, "the file chooser was stopped");
    } else if (WEXITSTATUS(status) == 0) {
        // Takes the first line, or the whole output if there is no line break. Only an absolute
        // path counts as a pick.
        std::string path = output_.substr(0, output_.find('\n'));
        if (path.empty() || path.front() != '/') {
            Finish(State::Failed, "the file chooser gave no file");
        } else {
            path_ = path;
            Finish(State::Picked);
        }
    } else if (WEXITSTATUS(status) == 1) {
        // Both dialogs end with status 1 when the user cancels, so this is not a failure.
        Finish(State::Cancelled);
    } else {
        Finish(State::Failed, "the file chooser ended with status " + std::to_string(WEXITSTATUS(status)));
    }
    return state_;
}

}  // namespace pellino::platform::picker
