#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Enums.h"
#include "app/Event.h"
#include "app/SingleInstance.h"
#include "engine/Math.h"

namespace pellino::platform {
class Device;
}

namespace pellino::app {

// The screen side of a toast: the dialog layer implements it (a copy of the toast template
// under the template's parent).
class IToastHost {
public:
    virtual ~IToastHost() = default;
    // Shows a new toast copy and returns its id.
    virtual int CreateToast(const std::string& message, bool isAutoHide) = 0;
    virtual void DestroyToast(int id) = 0;
};

// The rewarded-video service; the callback receives true when the user earned the reward.
class IRewardedVideo {
public:
    virtual ~IRewardedVideo() = default;
    virtual void ShowAd(std::function<void(bool)> onAdSeen) = 0;
};

// Result of a web request made for the manager.
struct HttpResult {
    bool ok = false;
    std::vector<std::uint8_t> body;
    std::string error;  // the network or HTTP error text when not ok
};
// A GET request; the callback runs on the update thread when the request completes.
using HttpGetter = std::function<void(const std::string& url, std::function<void(HttpResult)> done)>;

// An RGBA picture (4 bytes per pixel, rows top to bottom).
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// What GetImageFromURL hands to the picture element: a built-in sprite path or encoded bytes.
struct PictureSource {
    std::string builtInPath;           // set for a built-in picture
    std::vector<std::uint8_t> encoded;  // JPEG/PNG bytes otherwise
};

// The application-wide manager: online/offline switch, foreground and UI-scale notifications,
// toasts, and the small shared helpers (validation, device identity, built-in picture paths,
// remote-picture cache, seat colours). Drawing and networking plug in through Services.
class ApplicationManager : public SingleInstance<ApplicationManager> {
public:
    struct Services {
        platform::Device* device = nullptr;  // id, reachability, vibration, links
        // Whether a built-in picture exists at a resource path.
        std::function<bool(std::string_view path)> hasBuiltInImage;
        HttpGetter httpGet;
        // Told of every change of the offline switch (the room connection disconnects on true).
        std::function<void(bool offline)> onOfflineModeChanged;
        // Decoding and JPEG encoding of pictures (engine side); without them pictures are cached
        // as received and social pictures are not uploaded.
        std::function<std::optional<RgbaImage>(const std::vector<std::uint8_t>&)> decodeImage;
        std::function<std::optional<std::vector<std::uint8_t>>(const RgbaImage&)> encodeJpeg;
        // The profile picture upload {UserId, ProfilePic = Base64 text}.
        std::function<void(const std::string& userId, const std::string& base64Jpeg)> uploadProfilePic;
        // The contact record's Facebook address (LikeApp).
        std::function<std::optional<std::string>()> facebookUrl;
        // Reads the stored UI scale ratio (preferences).
        std::function<float()> readScaleRatio;
        // Reads the vibration switch (preferences).
        std::function<bool()> vibrationEnabled;
        // The desktop's stand-in for the share sheet: puts the text on the clipboard.
        std::function<bool(const std::string& text)> setClipboardText;
    };

    // cacheRoot: the platform's temporary-cache folder; pictures go to cacheRoot + "/Resources/Cache/".
    ApplicationManager(Services services, std::string cacheRoot);
    ~ApplicationManager();

    // ---- lifecycle and mode ----
    bool IsOfflineMode() const { return isOfflineMode_; }
    void SetOfflineMode(bool value);
    bool GetInternetStatus() const;
    const std::string& CachePath() const { return cachePath_; }
    // Raised when the application returns to the foreground outside offline mode.
    Event<> OnApplicationForground;
    // Raised with the UI scale factor (never 0).
    Event<float> OnSceneChanged;
    // Platform notifications.
    void OnApplicationPause(bool paused);
    void OnActiveSceneChanged(std::string_view sceneName);
    // The maintenance check stored a new ratio.
    void OnScaleRatioChanged();
    float ScaleFactor() const { return scaleFactor_; }

    // ---- toasts and adverts ----
    void SetToastHost(IToastHost* host) { toastHost_ = host; }
    // Replaces any toast still on screen.
    void ShowToast(const std::string& message, bool isAutoHide);
    const std::vector<int>& ToastObjectList() const { return toastObjects_; }
    void SetRewardedVideo(IRewardedVideo* ads) { ads_ = ads; }
    void ShowGoogleAd(std::function<void(bool)> onAdSeen);

    // ---- validation ----
    // A dot-atom address: local runs of letters, digits and !#$%&'*+/=?^_`{|}~- joined by single
    // dots, "@", then two or more labels of letters and digits (inner hyphens) joined by dots.
    static bool IsEmailValid(std::string_view text);
    // 8 to 14 characters (no line break), at least one digit and one letter.
    static bool IsValidPassword(std::string_view text);
    // Every character a decimal digit (any script).
    static bool IsAllDigits(std::string_view text);
    // The identifier of the login forms: all digits and exactly 10 characters, or a valid e-mail address.
    static bool IsValidIdentifier(std::string_view text);

    // ---- device and version ----
    std::string GetDeviceId() const;
    // The secret credential of a guest account (the device id is public and is never one).
    std::string GetGuestCredential() const;
    static std::string GetAppVersion(bool isBetaRelease = false);
    void Vibrate();
    static std::string GetRupeeSymbol() { return "\u20B9"; }
    void LikeApp();
    // Opens a web page (http or https) in the system browser; false for any other address.
    bool OpenUrl(std::string_view url) const;

    // ---- sharing ----
    // The desktop's share sheet: the text goes to the clipboard and a toast says so (or that
    // sharing failed). The subject has no place on a clipboard and is only logged.
    bool ShareText(const std::string& subject, const std::string& text);
    // The referral invitation with the application's store address and the user's code.
    static std::string ReferralText(std::string_view referralCode);
    // ShareText of the referral invitation under its subject.
    bool ShareReferral(std::string_view referralCode);

    // ---- built-in pictures (resource paths) ----
    static std::string GetNetworkIcon();
    static std::string GetArrowIcon();
    static std::string GetStarIcon();
    static std::string GetRadioIcon(bool status);
    static std::string GetHandIcon(bool isLeft);
    static std::string GetWinnerRank(int rank);
    static std::optional<std::string> GetPawnSprite(PinColor color);
    static std::string GetDefaultImage(std::string_view name) { return std::string(name); }
    static engine::Color GetColor(PinColor color);
    static std::string GetCountryFlag(std::string_view name);
    static std::string GetDefaultUserImagePath(std::string_view defaultImageName, std::string_view picUrl);

    // ---- remote pictures ----
    // Fills a picture: a built-in one at once; otherwise from the cache file or a download
    // (cached after). A failed request leaves the picture unchanged.
    void GetImageFromURL(const std::string& defaultImagePath, std::function<void(const PictureSource&)> show);
    // The cache file of an address: CachePath + the hex digest of the whole address (so two
    // addresses ending in the same file name never share a file); nothing for an empty address.
    std::optional<std::string> CacheFileFor(std::string_view url) const;
    // A copy 480 pixels high, sampled bilinearly.
    static RgbaImage ScaleTexture(const RgbaImage& source);
    // Downloads a social-login picture, scales it and uploads it as Base64 JPEG, then calls back
    // at once (a failed download skips upload and callback).
    void UploadSocialProfile(const std::string& imageUrl, const std::string& userId, std::function<void()> onUploaded);

private:
    void PassScaleFactor();

    Services services_;
    std::string cachePath_;
    bool isOfflineMode_ = false;
    float scaleFactor_ = 0;
    IToastHost* toastHost_ = nullptr;
    IRewardedVideo* ads_ = nullptr;
    std::vector<int> toastObjects_;
    std::function<void(bool)> onAdSeen_;
};

}  // namespace pellino::app
