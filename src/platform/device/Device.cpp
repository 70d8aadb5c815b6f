/*
 * Gives the program its install id and guest credential, a model name, a network check and a way
 * to open addresses in the desktop's opener. The constructor does the file work and leaves any
 * failure in error_, which Open turns into a null result. An address passes IsOpenableUrl before
 * any launcher sees it. Openers started by the default launcher are noted in children_, which
 * ReapChildren clears at the next OpenUrl and in the destructor; nothing here locks that list.
 */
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
#include <string_view>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/crypto/Crypto.h"
#include "platform/crypto/SecretFile.h"

extern char** environ;

namespace pellino::platform {
namespace {

constexpr std::size_t kIdBytes = 16;                   // 128 bits
constexpr std::size_t kIdFileSize = kIdBytes * 2 + 1;  // hex digits and a newline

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
    // A short read sets the stream's fail bit, but gcount still tells how many bytes came. A file
    // under 4096 bytes is returned whole, a longer one is cut there.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool IsLowerHex(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A random 128-bit value kept as hex in a private file of the data folder, made on first use.
// Fails (never a weak or empty value) when there is no randomness or the file cannot be trusted.
std::string RandomIdFile(const std::string& path, std::string& error) {
    auto result = SecretFile::ReadOrCreate(path, kIdFileSize, [] {
        Bytes random = Crypto::RandomBytes(kIdBytes);
        if (random.size() != kIdBytes) return Bytes{};
        std::string line = Crypto::ToHex(random) + "\n";
        return Bytes(line.begin(), line.end());
    });
    if (!result.value) {
        error = result.error;
        return {};
    }
    // On success there are exactly 33 bytes, so a last byte exists to split off: 32 characters of
    // id, then the newline. IsLowerHex tests the characters and not their number, so the length
    // rests on the size passed to ReadOrCreate.
    std::string id(result.value->begin(), result.value->end() - 1);
    if (result.value->back() != '\n' || !IsLowerHex(id)) {
        error = path + " does not hold an id of 32 hex digits; it was left as it is";
        return {};
    }
    return id;
}

bool DefaultLauncher(const std::string& opener, const std::vector<std::string>& argv, std::vector<int>& children) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // env owns the strings that envp points into, so it must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<std::string> env = Device::OpenerEnvironment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn, not posix_spawnp: the opener is started by its path, not found through PATH.
    if (posix_spawn(&pid, opener.c_str(), nullptr, nullptr, args.data(), envp.data()) != 0) return false;
    children.push_back(pid);
    return true;
}

bool HasOnlyMailParameters(std::string_view rest) {
    auto q = rest.find('?');
    if (q == 0) return false;  // no address
    if (q == std::string_view::npos) return true;
    std::string_view query = rest.substr(q + 1);
    // Checks the parameters from left to right: subject=Hi&cc=x passes subject, then fails at cc.
    // An empty name fails too, so a bare ? at the end or a stray & makes the whole address
    // unacceptable.
    while (true) {
        auto amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        std::string name(part.substr(0, part.find('=')));
        // Decode %XX in the name, so "%61ttach" is seen as "attach".
        std::string decoded;
        for (std::size_t i = 0; i < name.size(); ++i) {
            // The bound asks for two characters after the %. A cut-off escape such as %6 is copied
            // as it stands, and its % keeps the name from matching either allowed word.
            if (name[i] == '%' && i + 2 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
                decoded.push_back(static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                decoded.push_back(name[i]);
            }
        }
        std::transform(decoded.begin(), decoded.end(), decoded.begin(), [](unsigned char c) { return std::tolower(c); });
        if (decoded != "subject" && decoded != "body") return false;
        if (amp == std::string_view::npos) return true;
        query.remove_prefix(amp + 1);
    }
}

}  // namespace

Device::Device(Options options) : options_(std::move(options)) {
    model_ = ReadModel(options_);
    if (options_.dataDir.empty()) {
        error_ = "no data folder to keep the device id in";
        return;
    }
    deviceId_ = RandomIdFile(options_.dataDir + "/device-id", error_);
    if (deviceId_.empty()) return;
    guestCredential_ = RandomIdFile(options_.dataDir + "/guest-secret", error_);
    // Both values or neither: the empty id marks the device as failed, and error_ already holds
    // the reason from the second file.
    if (guestCredential_.empty()) deviceId_.clear();
}

std::unique_ptr<Device> Device::Open(Options options, std::string& error) {
    auto device = std::make_unique<Device>(std::move(options));
    if (!device->error_.empty()) {
        error = device->error_;
        return nullptr;
    }
    return device;
}

Device::~Device() { ReapChildren(); }

std::string Device::ReadModel(const Options& options) {
    if (auto text = ReadSmallFile(options.productNamePath)) {
        std::string name = Trim(*text);
        if (!name.empty()) return name;
    }
    // Without a usable product name the model is the system and machine type, such as "Linux
    // x86_64".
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
        // An entry may carry no address, and reading its family would then follow a null pointer.
        if (!it->ifa_addr) continue;
        int family = it->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = it->ifa_flags;
        // The interface must be switched on, have a working link and not be loopback; the loop
        // ends at the first such one. No packet is sent, so true does not prove that a server can
        // be reached.
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return up;
}

bool Device::IsOpenableUrl(std::string_view url, Links allowed) {
    if (url.empty() || url.size() > 8192) return false;
    // Control characters and spaces never belong in an address handed to another program.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string_view rest = url.substr(colon + 1);
    // Links are bits: kWebPage is 1 | 2 = 3, so for Mailto 3 & 4 is 0 and the address is refused.
    auto allows = [allowed](Link l) { return (allowed & static_cast<Links>(l)) != 0; };
    if ((scheme == "http" && allows(Link::Http)) || (scheme == "https" && allows(Link::Https)))
        return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
    // Only subject and body: a mail program may attach a file named by the address (attach=).
    if (scheme == "mailto" && allows(Link::Mailto)) return !rest.empty() && HasOnlyMailParameters(rest);
    if (scheme == "tel" && allows(Link::Tel)) return !rest.empty();
    return false;
}

std::vector<std::string> Device::OpenerEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        if (entry.starts_with("PELLINO_")) continue;
        env.emplace_back(entry);
    }
    return env;
}

bool Device::OpenUrl(std::string_view url, Links allowed) {
    ReapChildren();
    if (!IsOpenableUrl(url, allowed)) {
        spdlog::warn("Device::refused to open an address of a kind this link may not have");
        return false;
    }
    std::vector<std::string> argv{options_.openerPath, std::string(url)};
    // A replaced launcher gets the same argv but adds nothing to children_; only the default one
    // starts a process that must be collected here. True means the opener was started, not that
    // the page was shown.
    bool ok = options_.launcher ? options_.launcher(argv) : DefaultLauncher(options_.openerPath, argv, children_);
    if (!ok) spdlog::warn("Device::could not start {}", options_.openerPath);
    return ok;
}

// WNOHANG keeps this from blocking. waitpid gives 0 while the child still runs, so it stays
// listed; the pid (collected) or -1 (no such child) removes it.
void Device::ReapChildren() {
    // The opener returns at once; collect it so no zombie stays behind.
    std::erase_if(children_, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace pellino::platform
