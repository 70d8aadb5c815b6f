/*
 * Turns kernel random bytes into evenly spread integers from lo up to, but not including, hi.
 */
#include "games/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace pellino::server::games {

namespace {
std::uint32_t Draw32() {
    std::uint32_t value = 0;
    auto* p = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // continues until all four are filled.
    while (got < sizeof value) {
        ssize_t n = getrandom(p + got, sizeof value - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        got += static_cast<std::size_t>(n);
    }
    return value;
}
}  // namespace

rules::RandomFn SecureRandom() {
    return [](int lo, int hi) {
        if (hi <= lo) return lo;
        const std::uint32_t range = static_cast<std::uint32_t>(hi - lo);
        // Largest multiple of range below 2^32: values above it would favour the low results.
        const std::uint32_t limit = static_cast<std::uint32_t>((std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % range));
        for (;;) {
            std::uint32_t v = Draw32();
            // For range 6 the limit is 4294967292, so the top four values are drawn again. For
            // range 8 the limit wraps to 0, meaning every draw fits.
            if (limit == 0 || v < limit) return lo + static_cast<int>(v % range);
        }
    };
}

}  // namespace pellino::server::games
