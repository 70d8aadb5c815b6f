/*
 * Finds the data and cache folders and makes sure they exist and are private before handing out a
 * path. Each lookup first forms a candidate, from the override or else from the environment, and
 * passes it to Usable, which creates what is missing and then checks owner and mode. Nothing is
 * remembered between calls, so a later call reads the environment and the file system again.
 */
#include "platform/device/DataDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

namespace pellino::platform {
namespace {

std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset, so a caller may look at the first character without a
    // length check.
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
        // Grows the path one part at a time: for /a/b it makes /a, then /a/b. The root is skipped,
        // and so is the empty part left by a trailing slash. EEXIST is accepted even for a plain
        // file; the stat at the end settles that for the full path.
        current /= part;
        if (current == current.root_path() || part.empty()) continue;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DataDir::CheckPrivate(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return path + " cannot be examined: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != ::geteuid())
        return path + " belongs to another user (uid " + std::to_string(st.st_uid) + "); use a folder of your own";
    // 022 is the write bit of group and others: 0755 passes, since 0755 & 022 is 0, while 0775
    // leaves 020 and is refused.
    if ((st.st_mode & 022) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        return path + " can be written by other users (mode " + mode + "); make it private with chmod 700 " + path;
    }
    return {};
}

namespace {
std::optional<std::string> Usable(const std::optional<std::string>& dir, std::string* error, const char* what) {
    if (!dir) {
        if (error) *error = std::string("no ") + what + " folder (set XDG_DATA_HOME or HOME, or pass --data-dir)";
        return std::nullopt;
    }
    if (!DataDir::CreateDirectories(*dir)) {
        if (error) *error = std::string("the ") + what + " folder " + *dir + " cannot be created: " + std::strerror(errno);
        return std::nullopt;
    }
    if (auto problem = DataDir::CheckPrivate(*dir); !problem.empty()) {
        if (error) *error = std::string("the ") + what + " folder is not safe to use: " + problem;
        return std::nullopt;
    }
    return dir;
}
}  // namespace

std::optional<std::string> DataDir::Resolve(const std::optional<std::string>& override, std::string* error) {
    // An empty override counts as none.
    std::optional<std::string> dir = override && !override->empty() ? override : Base("XDG_DATA_HOME", "/.local/share");
    return Usable(dir, error, "data");
}

std::optional<std::string> DataDir::ResolveCache(const std::optional<std::string>& dataDirOverride, std::string* error) {
    std::optional<std::string> dir = dataDirOverride && !dataDirOverride->empty()
                                         ? std::optional<std::string>(*dataDirOverride + "/cache")
                                         : Base("XDG_CACHE_HOME", "/.cache");
    return Usable(dir, error, "cache");
}

}  // namespace pellino::platform
