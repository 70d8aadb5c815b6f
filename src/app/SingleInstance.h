#pragma once

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pellino::app {

// The name of a service type as the compiler spells it ("pellino::app::PreferenceManager"), for the
// wiring-fault message.
template <class T>
constexpr std::string_view ServiceName() {
    std::string_view f = __PRETTY_FUNCTION__;
    const auto begin = f.find("T = ");
    if (begin == std::string_view::npos) return f;
    const auto end = f.find_first_of(";]", begin + 4);
    return f.substr(begin + 4, end == std::string_view::npos ? std::string_view::npos : end - begin - 4);
}

// The check behind every static Instance() of a service: one used before the composition root (or a
// test) created it is a wiring bug, stopped loudly in every build, naming the service, instead of
// dereferencing null or being skipped.
template <class T>
T& RequireInstance(T* current) {
    if (!current) {
        const std::string_view name = ServiceName<T>();
        std::fprintf(stderr, "pellino: %.*s was used before the composition root created it\n",
                     static_cast<int>(name.size()), name.data());
        std::abort();
    }
    return *current;
}

// The one live object of a service, reachable through T::Instance(). The composition root (or a
// test) constructs it; it never constructs itself. Only one may be alive at a time.
// HasInstance() is for the few callers where a missing service is a legitimate state; each says why.
template <class T>
class SingleInstance {
public:
    static T& Instance() { return RequireInstance(current_); }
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
