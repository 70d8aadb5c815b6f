/*
 * Gathers the helpers that scenes share: offline mode and scene-scale events, toasts, adverts,
 * input checks, sharing, names of built-in pictures and the loading of remote ones. Device, web,
 * codec and clipboard work goes through injected services; where one is absent, the helper falls
 * back to a plain value, a log line or no action. A picture address is tried as a built-in image,
 * then in the disk cache, then through the web client, whose reply fills the cache for the next
 * call. Downloads finish in callbacks that use this object, so it must outlive them.
 */
#include "app/ApplicationManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Constant.h"
#include "app/Extensions.h"
#include "platform/crypto/Crypto.h"
#include "platform/device/DataDir.h"
#include "platform/device/Device.h"

#ifndef PELLINO_APP_VERSION
// Used only when the build defines no version; GetAppVersion then returns "Version 0.0.0".
#define PELLINO_APP_VERSION "0.0.0"
#endif

namespace pellino::app {
namespace {

// Moves i past the code point it reads, which is why the loops calling it have no increment of
// their own.
char32_t Decode(std::string_view s, std::size_t& i) { return Extensions::NextCodePoint(s, i); }

// First code points of the runs of ten decimal digits (Unicode category Nd).
constexpr std::array<char32_t, 62> kDigitZeros{
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,
    0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60,
    0x16AC0, 0x16B50, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0, 0x1D7CE};

// The table holds only the zero of each run, so a digit lies within ten of an entry: 0x665 matches
// 0x660. The mathematical digits are five runs back to back, of which the table's last entry
// covers just the first, hence the separate range test.
bool IsDecimalDigit(char32_t c) {
    if (c >= 0x1D7CE && c <= 0x1D7FF) return true;  // mathematical digits, five runs
    for (char32_t zero : kDigitZeros)
        if (c >= zero && c < zero + 10) return true;
    return false;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// The dot is left out on purpose: IsEmailValid checks separately where dots may stand in the local
// part.
bool IsAtomChar(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || std::string_view("!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

// Hyphens may stand only inside a label: "my-site" passes, "-site" does not. The empty label that
// two adjacent dots produce is refused too.
bool IsDomainLabel(std::string_view label) {
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    return std::all_of(label.begin(), label.end(), [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-'; });
}

// Cuts at the first dot, not the last, so "a.b.png" gives "a"; a name without a dot comes back
// whole.
std::string BeforeFirstDot(std::string_view name) {
    auto dot = name.find('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

}  // namespace

ApplicationManager::ApplicationManager(Services services, std::string cacheRoot) : services_(std::move(services)) {
    // An empty root leaves cachePath_ empty, which turns caching off: CacheFileFor then returns
    // nothing and pictures are downloaded each time. Trailing slashes are trimmed, but a lone "/"
    // is kept.
    if (!cacheRoot.empty()) {
        while (cacheRoot.size() > 1 && cacheRoot.back() == '/') cacheRoot.pop_back();
        // Joined without a separator, so the constant has to bring its own; CacheFileFor likewise
        // appends the file name directly to this path.
        cachePath_ = cacheRoot + std::string(Constant::PATH_TEMPORARY_CACHE);
        if (!platform::DataDir::CreateDirectories(cachePath_))
            spdlog::warn("ApplicationManager::cannot create the picture cache {}", cachePath_);
    }
}

ApplicationManager::~ApplicationManager() = default;

// ---- lifecycle and mode ----

void ApplicationManager::SetOfflineMode(bool value) {
    // Set before the hook runs, so a hook that reads the mode back sees the new value. The hook
    // also fires when the value has not changed.
    isOfflineMode_ = value;
    spdlog::info("ApplicationManager::IsOfflineMode {}", value);
    if (services_.onOfflineModeChanged) services_.onOfflineModeChanged(value);
}

bool ApplicationManager::GetInternetStatus() const {
    // Without a device service the network counts as reachable, so callers go ahead and meet any
    // failure in the request itself.
    return services_.device == nullptr || services_.device->IsNetworkReachable();
}

void ApplicationManager::OnApplicationPause(bool paused) {
    if (!paused && !isOfflineMode_) OnApplicationForground.Invoke();
}

void ApplicationManager::PassScaleFactor() {
    // Zero means that no ratio has been read yet, and it is never passed to listeners.
    if (scaleFactor_ != 0 && OnSceneChanged.HasListeners()) OnSceneChanged.Invoke(scaleFactor_);
}

void ApplicationManager::OnActiveSceneChanged(std::string_view sceneName) {
    if (sceneName == Constant::SCENE_SPLASH) return;
    // Read once, on the first scene after the splash, and reused for later scenes;
    // OnScaleRatioChanged is what refreshes it when the ratio changes.
    if (scaleFactor_ == 0 && services_.readScaleRatio) scaleFactor_ = services_.readScaleRatio();
    PassScaleFactor();
}

void ApplicationManager::OnScaleRatioChanged() {
    if (services_.readScaleRatio) scaleFactor_ = services_.readScaleRatio();
    PassScaleFactor();
}

// ---- toasts and adverts ----

void ApplicationManager::ShowToast(const std::string& message, bool isAutoHide) {
    if (!toastHost_) {
        spdlog::warn("ApplicationManager::toast without a toast host: {}", message);
        return;
    }
    // Earlier toasts are destroyed before the new one is created, so the list never holds more
    // than one id.
    for (int id : toastObjects_) toastHost_->DestroyToast(id);
    toastObjects_.clear();
    toastObjects_.push_back(toastHost_->CreateToast(message, isAutoHide));
}

void ApplicationManager::ShowGoogleAd(std::function<void(bool)> onAdSeen) {
    // Kept in a member and looked up when the advert ends, so the callback passed last receives
    // the result. Without an advert service it is stored but not called.
    onAdSeen_ = std::move(onAdSeen);
    if (!ads_) {
        spdlog::warn("ApplicationManager::no rewarded-video service");
        return;
    }
    ads_->ShowAd([this](bool earned) {
        if (onAdSeen_) onAdSeen_(earned);
    });
}

// ---- validation ----

bool ApplicationManager::IsEmailValid(std::string_view text) {
    // Exactly one "@" is accepted, so quoted local parts containing another one are refused.
    auto at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return false;
    std::string_view local = text.substr(0, at);
    std::string_view domain = text.substr(at + 1);
    // Local part: runs of atom characters separated by single dots.
    if (local.empty() || local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
        return false;
    for (char c : local)
        if (c != '.' && !IsAtomChar(c)) return false;
    // Domain: at least two labels.
    int labels = 0;
    std::size_t start = 0;
    while (true) {
        auto dot = domain.find('.', start);
        // A trailing dot makes start equal the domain's length; substr then yields an empty label,
        // which is refused. "b.co" gives the labels "b" and "co" and passes, while "b" alone stops
        // at one label and fails.
        std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!IsDomainLabel(label)) return false;
        ++labels;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return labels >= 2;
}

// Length is counted in code points, 8 to 14 inclusive, while the required digit and letter must be
// ASCII. "abcdefg1" passes with exactly 8; a line feed anywhere refuses the text.
bool ApplicationManager::IsValidPassword(std::string_view text) {
    std::size_t chars = 0;
    bool digit = false;
    bool letter = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = Decode(text, i);
        if (c == '\n') return false;
        ++chars;
        digit = digit || (c >= '0' && c <= '9');
        // The range test must come before the cast: narrowed to a char, code point 0x141 would
        // become 0x41 and pass as "A".
        letter = letter || (c < 0x80 && IsAsciiLetter(static_cast<char>(c)));
    }
    return digit && letter && chars >= 8 && chars <= 14;
}

// Accepts decimal digits of any script in the table, not just ASCII. Empty text gives true, so
// callers need their own length check.
bool ApplicationManager::IsAllDigits(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (!IsDecimalDigit(Decode(text, i))) return false;
    return true;
}

bool ApplicationManager::IsValidIdentifier(std::string_view text) {
    // Text made up only of digits is judged as a ten-digit number and never tried as an e-mail
    // address; everything else has to be an address.
    if (IsAllDigits(text)) return Extensions::CharCount(text) == 10;
    return IsEmailValid(text);
}

// ---- device and version ----

std::string ApplicationManager::GetDeviceId() const { return services_.device ? services_.device->DeviceId() : std::string(); }
std::string ApplicationManager::GetGuestCredential() const {
    return services_.device ? services_.device->GuestCredential() : std::string();
}

// The flag has no effect on the result. The text starts with a word, so it suits display and not a
// parser that expects a leading digit.
std::string ApplicationManager::GetAppVersion(bool) { return std::string("Version ") + PELLINO_APP_VERSION; }

void ApplicationManager::Vibrate() {
    // A missing setting hook counts as vibration switched off.
    if (services_.vibrationEnabled && services_.vibrationEnabled() && services_.device) services_.device->Vibrate();
}

bool ApplicationManager::OpenUrl(std::string_view url) const {
    return services_.device != nullptr && services_.device->OpenUrl(url, platform::Device::kWebPage);
}

void ApplicationManager::LikeApp() {
    auto url = services_.facebookUrl ? services_.facebookUrl() : std::nullopt;
    if (!url || Extensions::IsNullOrEmpty(*url) || !services_.device) return;
    services_.device->OpenUrl(*url, platform::Device::kWebPage);
}

// ---- sharing ----

bool ApplicationManager::ShareText(const std::string& subject, const std::string& text) {
    // Sharing means copying to the clipboard; the subject goes only into the log. The toast tells
    // the player which way it went, and the result says the same to the caller.
    const bool copied = services_.setClipboardText && services_.setClipboardText(text);
    if (!copied) spdlog::warn("ApplicationManager::ShareText::no clipboard for \"{}\"", subject);
    ShowToast(std::string(copied ? Constant::MESSAGE_SHARE_COPIED : Constant::MESSAGE_SHARE_FAILED), true);
    return copied;
}

std::string ApplicationManager::ReferralText(std::string_view referralCode) {
    return "Please use my Referral Code for registration in Pellino & earn extra Fun chips!\nDownload Link: " +
           std::string(Constant::STORE_APP_DETAILS) + std::string(Constant::APP_PACKAGE_ID) + " \nReferral Code: " +
           std::string(referralCode);
}

bool ApplicationManager::ShareReferral(std::string_view referralCode) {
    return ShareText(std::string(Constant::REFERRAL_SUBJECT), ReferralText(referralCode));
}

// ---- built-in pictures ----

std::string ApplicationManager::GetNetworkIcon() { return std::string(Constant::ICON_NETWORK); }
std::string ApplicationManager::GetArrowIcon() { return std::string(Constant::ICON_ARROW); }
std::string ApplicationManager::GetStarIcon() { return std::string(Constant::ICON_STAR); }
std::string ApplicationManager::GetRadioIcon(bool status) {
    return std::string(status ? Constant::ICON_RADIO_ON : Constant::ICON_RADIO_OFF);
}
std::string ApplicationManager::GetHandIcon(bool isLeft) {
    return std::string(isLeft ? Constant::ICON_HAND_LEFT : Constant::ICON_HAND_RIGHT);
}
std::string ApplicationManager::GetWinnerRank(int rank) { return std::string(Constant::PATH_WINNER_RANK) + std::to_string(rank); }

std::optional<std::string> ApplicationManager::GetPawnSprite(PinColor color) {
    switch (color) {
        case PinColor::red: return std::string(Constant::SPRITE_PAWN_RED);
        case PinColor::green: return std::string(Constant::SPRITE_PAWN_GREEN);
        case PinColor::yellow: return std::string(Constant::SPRITE_PAWN_YELLOW);
        case PinColor::blue: return std::string(Constant::SPRITE_PAWN_BLUE);
    }
    // Reached only by a value outside the four colours, such as a number cast to PinColor.
    return std::nullopt;
}

engine::Color ApplicationManager::GetColor(PinColor color) {
    // White stays in place for a value that matches no case; a hex text that cannot be parsed
    // gives a default-constructed colour instead.
    std::string_view hex = "#FFFFFF";
    switch (color) {
        case PinColor::red: hex = Constant::COLOR_RED; break;
        case PinColor::green: hex = Constant::COLOR_GREEN; break;
        case PinColor::yellow: hex = Constant::COLOR_YELLOW; break;
        case PinColor::blue: hex = Constant::COLOR_BLUE; break;
    }
    return Extensions::ParseHexColor(hex).value_or(engine::Color{});
}

std::string ApplicationManager::GetCountryFlag(std::string_view name) {
    if (Extensions::IsNullOrEmpty(name)) return std::string(Constant::FLAG_DEFAULT_COUNTRY);
    // A full web address is passed through unchanged for GetImageFromURL to download; any other
    // name becomes a built-in flag path, so "in.png" turns into the flags folder plus "in".
    if (name.substr(0, 4) == "http") return std::string(name);
    return std::string(Constant::PATH_FLAGS) + BeforeFirstDot(name);
}

std::string ApplicationManager::GetDefaultUserImagePath(std::string_view defaultImageName, std::string_view picUrl) {
    // A named built-in picture wins over picUrl, which is used only when there is no such name.
    if (Extensions::IsNullOrEmpty(defaultImageName)) return std::string(picUrl);
    return std::string(Constant::PATH_DEFAULT_USER_ICON) + BeforeFirstDot(defaultImageName);
}

// ---- remote pictures ----

std::optional<std::string> ApplicationManager::CacheFileFor(std::string_view url) const {
    if (cachePath_.empty() || url.empty()) return std::nullopt;
    // Named by a digest of the whole address: two addresses that end in the same file name
    // (one player's picture, another's planted one) never share a cache file, and nothing of
    // the address reaches the file system.
    auto digest = platform::Crypto::HmacSha256("pellino picture cache", url);
    // An empty digest means that hashing failed; the picture is then shown without being cached.
    if (digest.empty()) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (auto b : digest) {
        // High half first, so byte 0x3F is written as "3f" and the 32-byte digest becomes a
        // 64-character name.
        name.push_back(kHex[b >> 4]);
        name.push_back(kHex[b & 0xF]);
    }
    return cachePath_ + name;
}

// Calls show at once for a built-in or cached picture, and from the web reply otherwise. On
// failure show is not called, so a caller should put up its placeholder beforehand.
void ApplicationManager::GetImageFromURL(const std::string& defaultImagePath,
                                         std::function<void(const PictureSource&)> show) {
    if (services_.hasBuiltInImage && !defaultImagePath.empty() && services_.hasBuiltInImage(defaultImagePath)) {
        show(PictureSource{defaultImagePath, {}});
        return;
    }
    if (Extensions::IsNullOrEmpty(defaultImagePath)) return;

    auto cacheFile = CacheFileFor(defaultImagePath);
    if (cacheFile && std::filesystem::is_regular_file(*cacheFile)) {
        std::ifstream in(*cacheFile, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (in.bad() || bytes.empty()) {
            spdlog::warn("{}cannot read cache file {}", Constant::MESSAGE_WWW_ERROR, *cacheFile);
            return;
        }
        show(PictureSource{{}, std::move(bytes)});
        return;
    }
    if (!services_.httpGet) {
        spdlog::warn("{}no web client", Constant::MESSAGE_WWW_ERROR);
        return;
    }
    services_.httpGet(defaultImagePath, [this, cacheFile, show = std::move(show)](HttpResult result) {
        if (!result.ok) {
            spdlog::warn("{}{}", Constant::MESSAGE_WWW_ERROR, result.error);
            return;
        }
        // A copy, because the body itself is still needed for show below. The cache gets a
        // re-encoded JPEG when both codecs are present and succeed, and the bytes as received
        // otherwise.
        std::vector<std::uint8_t> toCache = result.body;
        if (services_.decodeImage && services_.encodeJpeg) {
            if (auto img = services_.decodeImage(result.body))
                if (auto jpeg = services_.encodeJpeg(*img)) toCache = std::move(*jpeg);
        }
        if (cacheFile) {
            // Written beside and renamed into place: a failed write never leaves a partial picture
            // that a later run would read from the cache.
            const std::string part = *cacheFile + ".part";
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(toCache.data()), static_cast<std::streamsize>(toCache.size()));
            out.close();
            std::error_code ec;
            // The stream is tested after close, since the last buffered bytes are written only
            // then and a full disk may show up no earlier.
            if (out) std::filesystem::rename(part, *cacheFile, ec);
            if (!out || ec) {
                spdlog::warn("ApplicationManager::cannot write cache file {}", *cacheFile);
                std::filesystem::remove(part, ec);
            }
        }
        // Runs whether or not the cache file could be written: a cache failure costs a later
        // download, not the picture.
        show(PictureSource{{}, std::move(result.body)});
    });
}

// Resizes to a height of 480 with the proportions kept, by bilinear filtering of four-byte pixels.
// Bad dimensions or a pixel buffer that is too short give an empty image.
RgbaImage ApplicationManager::ScaleTexture(const RgbaImage& src) {
    RgbaImage out;
    if (src.width <= 0 || src.height <= 0 ||
        src.pixels.size() < static_cast<std::size_t>(src.width) * static_cast<std::size_t>(src.height) * 4)
        return out;
    out.height = 480;
    // A 640 by 960 source gives 480 / 960 * 640 = 320. A very narrow one, such as 1 by 1000,
    // rounds down to 0 and is refused on the next line.
    out.width = static_cast<int>(std::floor(480.0 / src.height * src.width));
    if (out.width <= 0) return RgbaImage{};
    out.pixels.resize(static_cast<std::size_t>(out.width) * 480 * 4);
    // Clamping repeats the edge pixels, because the filter asks for neighbours one step outside
    // the picture.
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, src.width - 1);
        y = std::clamp(y, 0, src.height - 1);
        return static_cast<float>(
            src.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(src.width) + static_cast<std::size_t>(x)) * 4 +
                       static_cast<std::size_t>(c)]);
    };
    std::size_t total = static_cast<std::size_t>(out.width) * 480;
    for (std::size_t i = 0; i < total; ++i) {
        int x = static_cast<int>(i % static_cast<std::size_t>(out.width));
        int y = static_cast<int>(i / static_cast<std::size_t>(out.width));
        // Normalised coordinates, sampled with texel centres at (k + 0.5) / size.
        float u = static_cast<float>(x) / static_cast<float>(out.width);
        float v = static_cast<float>(y) / 480.0f;
        // With a source 960 wide, x = 0 gives fx = -0.5, so x0 is -1 and tx is 0.5; both
        // neighbours clamp to column 0 and the edge colour comes out unchanged.
        float fx = u * static_cast<float>(src.width) - 0.5f;
        float fy = v * static_cast<float>(src.height) - 0.5f;
        // floor is needed because a plain cast rounds towards zero: -0.5 would become 0 and leave
        // tx negative.
        int x0 = static_cast<int>(std::floor(fx));
        int y0 = static_cast<int>(std::floor(fy));
        float tx = fx - static_cast<float>(x0);
        float ty = fy - static_cast<float>(y0);
        for (int c = 0; c < 4; ++c) {
            // tx is the share of the right-hand neighbour: at 0.25 the left pixel counts 75
            // percent. The two rows are then mixed by ty in the same way.
            float top = at(x0, y0, c) * (1 - tx) + at(x0 + 1, y0, c) * tx;
            float bottom = at(x0, y0 + 1, c) * (1 - tx) + at(x0 + 1, y0 + 1, c) * tx;
            float value = top * (1 - ty) + bottom * ty;
            out.pixels[i * 4 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
        }
    }
    return out;
}

void ApplicationManager::UploadSocialProfile(const std::string& imageUrl, const std::string& userId,
                                             std::function<void()> onUploaded) {
    if (!services_.httpGet) {
        spdlog::warn("{}no web client", Constant::MESSAGE_WWW_ERROR);
        return;
    }
    // Downloads the picture, scales it, encodes it as JPEG and hands it to the upload hook as
    // Base64 text. A failed download ends the chain without calling onUploaded.
    services_.httpGet(imageUrl, [this, userId, onUploaded = std::move(onUploaded)](HttpResult result) {
        if (!result.ok) {
            spdlog::warn("{}{}", Constant::MESSAGE_WWW_ERROR, result.error);
            return;
        }
        std::optional<std::vector<std::uint8_t>> jpeg;
        if (services_.decodeImage && services_.encodeJpeg)
            if (auto img = services_.decodeImage(result.body)) jpeg = services_.encodeJpeg(ScaleTexture(*img));
        // Unlike the picture cache, there is no fallback to the received bytes: only a picture
        // that was decoded and encoded again is uploaded.
        if (!jpeg) {
            spdlog::warn("ApplicationManager::social picture could not be decoded; not uploaded");
        } else if (services_.uploadProfilePic) {
            services_.uploadProfilePic(userId, platform::Crypto::Base64Encode(*jpeg));
        }
        // The upload's reply is not awaited.
        if (onUploaded) onUploaded();
    });
}

}  // namespace pellino::app
