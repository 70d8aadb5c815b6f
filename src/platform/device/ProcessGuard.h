#pragma once

namespace pellino::platform {

// Process-wide settings for a program that holds the preference key and the user's PIN in memory.
class ProcessGuard {
public:
    // New files are private to the user (umask 077), and outside debug builds the process writes
    // no core dump and cannot be attached to by other programs of the user. Safe to call twice.
    static void Apply();
    // True when core dumps are off for this process.
    static bool CoreDumpsOff();
};

}  // namespace pellino::platform
