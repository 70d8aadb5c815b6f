#pragma once
// LobbyServices: the device services the lobby needs that stand in for the phone's native ones
// (device integrity, the installer's name, the share sheet, the push-notification service),
// handed in by the composition root; tests install their own. A service that was never
// installed answers as a plain desktop would: trusted device, no store installer, sharing and
// notifications off (logged).
#include <functional>
#include <string>

namespace pellino::lobby {

class IPushNotificationService;

struct ShareRequest {
    std::string Subject;
    std::string Text;
    std::string FilePath;  // a picture to attach; empty: text only
};

struct LobbyServices {
    // The device-integrity checker's verdict.
    std::function<bool()> IsDeviceTrusted;
    // The name of the installer of this copy (StoreInstaller for a store install).
    std::function<std::string()> InstallerName;
    // A platform share sheet (text and picture); false when nothing could be shared. Without
    // one the text goes to the clipboard (ApplicationManager::ShareText).
    std::function<bool(const ShareRequest&)> Share;
    // Opens an address in the system browser; false when it was refused.
    std::function<bool(const std::string& url)> OpenLink;
    // Writes a built-in sprite as a PNG file; false when it could not.
    std::function<bool(const std::string& sprite, const std::string& file)> WriteSpritePng;
    // The platform's temporary-cache folder (for the shared picture).
    std::string TemporaryCachePath;
    IPushNotificationService* Push = nullptr;

    static constexpr const char* StoreInstaller = "com.android.vending";

    static void Install(LobbyServices services);
    static void Clear();
    static LobbyServices& Get();
};

}  // namespace pellino::lobby
