#pragma once
// Runs the pellino binary through the shell and collects what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/TempDir.h"

struct BinaryRun {
    int status = -1;  // the shell's exit status (128 + n for a signal n)
    std::string out;
    std::string err;
};

// `prefix` goes before the binary (environment, `ulimit`); `args` after it.
inline BinaryRun RunPellino(const std::string& args, const std::string& prefix = "") {
    TempDir tmp;
    const std::string errFile = tmp.File("stderr");
    const std::string cmd = prefix + " " + PELLINO_BINARY + " " + args + " 2>" + errFile;
    BinaryRun run;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) run.out.append(buf, n);
    const int raw = ::pclose(p);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    run.err = TempDir::ReadAll(errFile);
    return run;
}
