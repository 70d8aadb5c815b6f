#pragma once
// DesktopNotifier: shows a push message as a desktop notification through the desktop's
// notify-send program, started by its full path with the title and text as separate
// arguments (never through a shell) and without the program's own PELLINO_* settings in its
// environment. Without that program, or headless, the message is only logged. Finished
// notifier processes are reaped on the next call and when the notifier ends.
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellino::lobby {

class DesktopNotifier {
public:
    explicit DesktopNotifier(std::string programPath = "/usr/bin/notify-send", bool enabled = true);
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // False when the notification could not be shown (it is logged either way).
    bool Show(const std::string& title, const std::string& body);
    int ShownCount() const { return shown_; }

private:
    void Reap(bool wait);
    std::string program_;
    bool enabled_;
    int shown_ = 0;
    std::vector<pid_t> children_;
};

}  // namespace pellino::lobby
