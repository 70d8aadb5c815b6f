#include "platform/device/Device.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/crypto/Crypto.h"

extern char** environ;

namespace pellino::platform {
namespace {

// Changing the salt changes every device id; the server would see new devices.
constexpr std::string_view kDeviceIdSalt = "pellino.app-device-id.v1";
constexpr std::size_t kDeviceIdHexLength = 32;

std::string Trim(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool IsHex(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool DefaultLauncher(const std::vector<std::string>& argv, std::vector<int>& children) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    children.push_back(pid);
    return true;
}

}  // namespace

Device::Device(Options options) : options_(std::move(options)) {
    deviceId_ = MakeDeviceId(options_);
    model_ = ReadModel(options_);
}

Device::~Device() { ReapChildren(); }

std::string Device::MakeDeviceId(const Options& options) {
    for (const auto& path : options.machineIdPaths) {
        auto text = ReadSmallFile(path);
        if (!text) continue;
        std::string id = Trim(*text);
        if (id.empty()) continue;
        auto mac = Crypto::HmacSha256(kDeviceIdSalt, id);
        if (mac.empty()) break;
        return Crypto::ToHex(mac).substr(0, kDeviceIdHexLength);
    }
    // No machine id: a random id, kept so that it stays the same across runs.
    std::string file = options.dataDir.empty() ? std::string() : options.dataDir + "/device-id";
    if (!file.empty()) {
        if (auto saved = ReadSmallFile(file)) {
            std::string id = Trim(*saved);
            if (id.size() == kDeviceIdHexLength && IsHex(id)) return id;
        }
    }
    std::string id = Crypto::ToHex(Crypto::RandomBytes(kDeviceIdHexLength / 2));
    if (!file.empty()) {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::string line = id + "\n";
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                spdlog::warn("Device::cannot keep the device id in {}", file);
            ::close(fd);
        }
    }
    return id;
}

std::string Device::ReadModel(const Options& options) {
    if (auto text = ReadSmallFile(options.productNamePath)) {
        std::string name = Trim(*text);
        if (!name.empty()) return name;
    }
    struct utsname u{};
    if (::uname(&u) == 0) return std::string(u.sysname) + " " + u.machine;
    return "unknown";
}

bool Device::IsNetworkReachable() const {
    if (reachableOverride_) return *reachableOverride_;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* it = list; it && !up; it = it->ifa_next) {
        if (!it->ifa_addr) continue;
        int family = it->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = it->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return up;
}

bool Device::IsOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > 8192) return false;
    // Control characters and spaces never belong in an address handed to another program.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https")
        return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
    if (scheme == "mailto" || scheme == "tel") return !rest.empty();
    return false;
}

bool Device::OpenUrl(std::string_view url) {
    ReapChildren();
    if (!IsOpenableUrl(url)) {
        spdlog::warn("Device::refused to open an address that is not http, https, mailto or tel");
        return false;
    }
    std::vector<std::string> argv{"xdg-open", std::string(url)};
    bool ok = options_.launcher ? options_.launcher(argv) : DefaultLauncher(argv, children_);
    if (!ok) spdlog::warn("Device::could not start xdg-open");
    return ok;
}

void Device::ReapChildren() {
    // The opener returns at once; collect it so no zombie stays behind.
    std::erase_if(children_, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace pellino::platform
