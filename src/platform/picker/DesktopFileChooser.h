#pragma once
// DesktopFileChooser: the desktop's own "open a picture" dialog, run as a separate program
// (zenity or kdialog) started by its full path with an argument list (never a shell, never
// looked up in PATH) and an environment without the program's PELLINO_* settings. Nothing
// blocks: the frame loop calls Poll until the chooser has answered.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellino::platform::picker {

class DesktopFileChooser {
public:
    enum class Kind { Zenity, KDialog };
    struct Program {
        std::string path;
        Kind kind = Kind::Zenity;
    };
    enum class State { Running, Picked, Cancelled, Failed };

    // The choosers looked for, in order.
    static std::vector<Program> DefaultPrograms();
    // The first program that exists and is executable, when the session has a display
    // (DISPLAY or WAYLAND_DISPLAY); nothing otherwise.
    static std::optional<Program> Find(const std::vector<Program>& programs = DefaultPrograms());

    // Starts the chooser; Failed with the reason in Error() when it cannot be started.
    DesktopFileChooser(Program program, const std::string& title, const std::string& startFolder);
    // A chooser still open is closed (its process ended and reaped).
    ~DesktopFileChooser();
    DesktopFileChooser(const DesktopFileChooser&) = delete;
    DesktopFileChooser& operator=(const DesktopFileChooser&) = delete;

    // Reads what the chooser wrote and whether it has ended; returns the state.
    State Poll();
    State GetState() const { return state_; }
    // The chosen file once Picked.
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    // The argument list for a program (exposed for tests).
    static std::vector<std::string> Arguments(const Program& program, const std::string& title, const std::string& startFolder);

private:
    void Finish(State state, std::string error = {});

    State state_ = State::Running;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
    std::string path_;
    std::string error_;
};

}  // namespace pellino::platform::picker
