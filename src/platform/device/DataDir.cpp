#include "platform/device/DataDir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace pellino::platform {
namespace {

std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> Base(const char* xdgVar, const char* homeSuffix) {
    // XDG requires absolute paths; a relative value is ignored.
    if (auto x = Env(xdgVar); x && (*x)[0] == '/') return *x + "/pellino";
    if (auto home = Env("HOME")) return *home + homeSuffix + "/pellino";
    return std::nullopt;
}

}  // namespace

bool DataDir::CreateDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::filesystem::path p(path);
    std::filesystem::path current;
    for (const auto& part : p) {
        current /= part;
        if (current == current.root_path() || part.empty()) continue;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> DataDir::Resolve(const std::optional<std::string>& override) {
    std::optional<std::string> dir = override && !override->empty() ? override : Base("XDG_DATA_HOME", "/.local/share");
    if (!dir || !CreateDirectories(*dir)) return std::nullopt;
    return dir;
}

std::optional<std::string> DataDir::ResolveCache(const std::optional<std::string>& dataDirOverride) {
    std::optional<std::string> dir = dataDirOverride && !dataDirOverride->empty()
                                         ? std::optional<std::string>(*dataDirOverride + "/cache")
                                         : Base("XDG_CACHE_HOME", "/.cache");
    if (!dir || !CreateDirectories(*dir)) return std::nullopt;
    return dir;
}

}  // namespace pellino::platform
