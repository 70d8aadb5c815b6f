#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellino::platform {

// Facts and services of the desktop the program runs on, standing in for the phone's native ones.
class Device {
public:
    // The kinds of address one call of OpenUrl accepts.
    enum class Link : std::uint8_t { Http = 1, Https = 2, Mailto = 4, Tel = 8 };
    using Links = std::uint8_t;
    static constexpr Links kWebPage = static_cast<Links>(Link::Http) | static_cast<Links>(Link::Https);
    static constexpr Links kSecureWebPage = static_cast<Links>(Link::Https);  // store and payment pages
    static constexpr Links kMail = static_cast<Links>(Link::Mailto);
    static constexpr Links kPhone = static_cast<Links>(Link::Tel);

    struct Options {
        std::string dataDir;  // where the device id and the guest secret are kept
        std::string productNamePath = "/sys/devices/virtual/dmi/id/product_name";
        // The desktop's opener, started by its full path (never looked up in PATH).
        std::string openerPath = "/usr/bin/xdg-open";
        // Starts a program with the given argv. Tests replace it; the default uses posix_spawn
        // with the opener's path, never a shell, and an environment without the program's own
        // PELLINO_* settings (the payload key among them).
        std::function<bool(const std::vector<std::string>& argv)> launcher;
    };

    // A device whose id could not be read or made has an empty DeviceId() and the reason in
    // Error(); Open refuses such a device.
    explicit Device(Options options);
    // Nothing, with the reason in error, when the device id or the guest secret cannot be read
    // or created in the data folder.
    static std::unique_ptr<Device> Open(Options options, std::string& error);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // A random 128-bit id made once per install (32 hex digits, kept in <data>/device-id, mode
    // 0600). It says nothing about the machine and is sent with every request, so it is an
    // identifier, never a secret.
    const std::string& DeviceId() const { return deviceId_; }
    // A second random 128-bit value per install (32 hex digits, <data>/guest-secret, 0600), never
    // derived from the device id: the credential of a guest account.
    const std::string& GuestCredential() const { return guestCredential_; }
    const std::string& Error() const { return error_; }
    const std::string& Model() const { return model_; }

    // True when any network interface other than loopback is up (or the override says so).
    bool IsNetworkReachable() const;
    void SetReachabilityOverride(std::optional<bool> reachable) { reachableOverride_ = reachable; }

    // Desktops do not vibrate; the count lets tests see that a vibration was asked for.
    void Vibrate() { ++vibrations_; }
    int VibrationCount() const { return vibrations_; }

    // Opens an address of one of the allowed kinds with the desktop's opener. The address is one
    // argv element, never parsed by a shell. A mailto address may carry only subject and body
    // parameters. False for anything else.
    bool OpenUrl(std::string_view url, Links allowed);
    // Replaces the program starter that OpenUrl uses (tests play the browser this way).
    void SetLauncher(std::function<bool(const std::vector<std::string>& argv)> launcher) {
        options_.launcher = std::move(launcher);
    }
    static bool IsOpenableUrl(std::string_view url, Links allowed);
    // The environment the opener gets: ours without any PELLINO_* variable.
    static std::vector<std::string> OpenerEnvironment();

private:
    void ReapChildren();
    static std::string ReadModel(const Options& options);

    Options options_;
    std::string deviceId_;
    std::string guestCredential_;
    std::string error_;
    std::string model_;
    std::optional<bool> reachableOverride_;
    int vibrations_ = 0;
    std::vector<int> children_;
};

}  // namespace pellino::platform
