#include "platform/device/ProcessGuard.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <spdlog/spdlog.h>

namespace pellino::platform {

void ProcessGuard::Apply() {
    ::umask(077);
#ifndef PELLINO_KEEP_CORE_DUMPS
    // A core dump would hold the key and the PINs in the clear, in a file that outlives the run.
    struct rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) spdlog::warn("ProcessGuard::core dumps could not be limited");
    // Also stops core handlers that ignore the limit, and other programs from reading our memory.
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) spdlog::warn("ProcessGuard::core dumps could not be switched off");
#endif
}

bool ProcessGuard::CoreDumpsOff() {
    struct rlimit limit{};
    return ::getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

}  // namespace pellino::platform
