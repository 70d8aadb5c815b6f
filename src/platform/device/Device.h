#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellino::platform {

// Facts and services of the desktop the program runs on, standing in for the phone's native ones.
class Device {
public:
    struct Options {
        std::string dataDir;  // where a fallback device id is kept
        std::vector<std::string> machineIdPaths{"/etc/machine-id", "/var/lib/dbus/machine-id"};
        std::string productNamePath = "/sys/devices/virtual/dmi/id/product_name";
        // Starts a program with the given argv (argv[0] is looked up in PATH). Tests replace it;
        // the default uses posix_spawnp and never a shell.
        std::function<bool(const std::vector<std::string>& argv)> launcher;
    };

    explicit Device(Options options);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // A stable id for this program on this machine: HMAC-SHA256 of the machine id under the
    // program's salt, so the raw machine id never leaves the machine. Without a machine id, a
    // random id kept in the data folder.
    const std::string& DeviceId() const { return deviceId_; }
    const std::string& Model() const { return model_; }

    // True when any network interface other than loopback is up (or the override says so).
    bool IsNetworkReachable() const;
    void SetReachabilityOverride(std::optional<bool> reachable) { reachableOverride_ = reachable; }

    // Desktops do not vibrate; the count lets tests see that a vibration was asked for.
    void Vibrate() { ++vibrations_; }
    int VibrationCount() const { return vibrations_; }

    // Opens an http, https, mailto or tel address with the desktop's opener (xdg-open). The
    // address is one argv element, never parsed by a shell. False for any other address.
    bool OpenUrl(std::string_view url);
    static bool IsOpenableUrl(std::string_view url);

private:
    void ReapChildren();
    static std::string MakeDeviceId(const Options& options);
    static std::string ReadModel(const Options& options);

    Options options_;
    std::string deviceId_;
    std::string model_;
    std::optional<bool> reachableOverride_;
    int vibrations_ = 0;
    std::vector<int> children_;
};

}  // namespace pellino::platform
