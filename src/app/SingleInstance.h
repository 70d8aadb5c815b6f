#pragma once

#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace pellino::app {

// The one live object of a service, reachable through T::Instance(). The composition root (or a
// test) constructs it; it never constructs itself. Only one may be alive at a time.
template <class T>
class SingleInstance {
public:
    static T& Instance() {
        if (!current_) {
            // A wiring bug, also in release builds: fail loudly instead of dereferencing null.
            std::fputs("pellino: a service was used before the composition root created it\n", stderr);
            std::abort();
        }
        return *current_;
    }
    static bool HasInstance() { return current_ != nullptr; }

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

protected:
    SingleInstance() {
        assert(!current_ && "a second instance of a single-instance service");
        current_ = static_cast<T*>(this);
    }
    ~SingleInstance() {
        if (current_ == static_cast<T*>(this)) current_ = nullptr;
    }

private:
    static inline T* current_ = nullptr;
};

}  // namespace pellino::app
