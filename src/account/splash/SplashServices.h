#pragma once
// What the splash and its automatic update need from the platform, installed by the composition
// root (tests install their own): the installed version, how the copy was installed, the
// download page and the link opener, downloads through the HTTP client, the release key, the
// installer step, the quit request and the data folder. Each member has a sound default when
// the root leaves it empty, except the downloads (no HTTP client: no automatic update).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/http/FileDownload.h"
#include "platform/update/UpdatePackage.h"

namespace pellino::account {

struct SplashServices {
    // The installed version ("0.1.0"); default: the version this binary was built as.
    std::function<std::string()> appVersion;
    // Default: platform::update::DetectInstallKind().
    std::function<platform::update::InstallKind()> installKind;
    // The page an outdated copy from a distribution package is sent to (a setting).
    std::string downloadPage;
    // Opens an address in the system browser; false when it was refused or could not start.
    std::function<bool(const std::string& url)> openLink;
    // Whether an address may be fetched (https, or http with plain HTTP allowed).
    std::function<bool(const std::string& url)> isAllowedAddress;
    // Downloads into a file; returns an id for cancelDownload. Empty: no HTTP client.
    std::function<std::uint64_t(platform::http::FileDownloadRequest, std::function<void(platform::http::FileDownloadResult)>)>
        download;
    std::function<void(std::uint64_t id)> cancelDownload;
    // The release public key update packages must be signed with; empty refuses every package.
    std::string releasePublicKey;
    // The installer step (program by absolute path and arguments); empty: the desktop's installer.
    std::vector<std::string> installerCommand;
    // Default: platform::update::HandToInstaller.
    std::function<bool(const std::filesystem::path&, const std::vector<std::string>&, std::string& error)> handToInstaller;
    // Asks the application to quit (default: the engine's quit request).
    std::function<void()> quit;
    // The application's persistent data folder; the package goes to <dataDir>/data/.
    std::filesystem::path dataDir;

    // Seconds the splash waits while nothing can be reached before it offers offline play, and
    // the first and the longest wait between repeated checks.
    float offlineOfferDelay = 5.0f;
    float offlineOfferAgain = 30.0f;
    float retryFirst = 2.0f;
    float retryLongest = 30.0f;
    // Seconds the remembered login may take before the sequence starts over.
    float loginWait = 20.0f;

    static void Install(SplashServices services);
    // The installed services (defaults filled in); empty defaults when none were installed.
    static const SplashServices& Current();
};

}  // namespace pellino::account
