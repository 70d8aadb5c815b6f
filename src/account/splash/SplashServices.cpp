/*
 * Holds one process-wide set of splash services: installing replaces the whole set after filling
 * its empty members, and reading fills the defaults on first use if none was installed.
 */
#include "account/splash/SplashServices.h"

#include "engine/Engine.h"

namespace pellino::account {

namespace {
SplashServices& Stored() {
    static SplashServices services;
    return services;
}

void FillDefaults(SplashServices& s) {
    if (!s.appVersion) s.appVersion = [] { return std::string(PELLINO_APP_VERSION); };
    if (!s.installKind) s.installKind = [] { return platform::update::DetectInstallKind(); };
    if (!s.isAllowedAddress) s.isAllowedAddress = [](const std::string& url) { return url.rfind("https://", 0) == 0; };
    if (!s.handToInstaller) s.handToInstaller = platform::update::HandToInstaller;
    if (!s.quit)
        s.quit = [] {
            if (auto* e = engine::Engine::TryInstance()) e->RequestQuit();
        };
}
}  // namespace

void SplashServices::Install(SplashServices services) {
    FillDefaults(services);
    Stored() = std::move(services);
}

const SplashServices& SplashServices::Current() {
    auto& s = Stored();
    // appVersion doubles as the marker: FillDefaults always sets it, so an empty one means the
    // defaults are still missing.
    if (!s.appVersion) FillDefaults(s);
    return s;
}

}  // namespace pellino::account
