/*
 * Downloads an update package, checks it and hands it to the installer, one asynchronous step
 * after another: package, signature, check, hand-over. InitDialog starts the chain, and each
 * completion callback starts the next step. running_, request_ and progress_ describe the transfer
 * in hand and are shared by both downloads. Errors leave the chain in two ways: DownloadFailed
 * keeps the dialog open for another try, while Refuse deletes the package, hides the dialog and
 * tells the splash that the update was given up.
 */
#include "account/splash/DialogAutoUpdateController.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "account/splash/SplashController.h"
#include "account/splash/SplashServices.h"
#include "app/ApplicationManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::account {

namespace fs = std::filesystem;
using namespace engine;

namespace {
constexpr const char* kLog = "DialogAutoUpdateController";

void Toast(const std::string& text) {
    if (app::ApplicationManager::HasInstance()) app::ApplicationManager::Instance().ShowToast(text, true);
}

// Uses the error_code overload, so a failed deletion is logged and does not throw. A file that
// does not exist is no error here.
void RemoveFile(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) spdlog::error("{}::could not delete {}: {}", kLog, path.string(), ec.message());
}
}  // namespace

DialogAutoUpdateController::DialogAutoUpdateController(std::string name) : Node(std::move(name)) {}

void DialogAutoUpdateController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    BtnUpdateNow = &Bind<Button>(*this, "BtnUpdateNow");
    TxtDescription = &Bind<Text>(*this, "TxtDescription");
    TxtVersion = &Bind<Text>(*this, "TxtVersion");
    TxtProgress = &Bind<Text>(*this, "TxtProgress");
    Progress = &Bind<Image>(*this, "Progress");
}

std::unique_ptr<Node> DialogAutoUpdateController::CloneSelf() const {
    auto copy = std::make_unique<DialogAutoUpdateController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// A progress of 0.125 is 12.5 percent and shows as 12, while 0.375 is 37.5 percent and shows as
// 38.
std::string DialogAutoUpdateController::ProgressText(float progress) {
    // nearbyint rounds in the default mode: to nearest, halves to the even neighbour.
    const double percent = std::nearbyint(static_cast<double>(progress) * 100.0);
    return "Complete: " + std::to_string(static_cast<long long>(percent)) + " %";
}

fs::path DialogAutoUpdateController::PackagePath() {
    return SplashServices::Current().dataDir / PackageFolder / PackageName;
}

void DialogAutoUpdateController::InitDialog(const net::UpdateModel& update) {
    // A copy is kept because later retries and the signature download read the address from it.
    data = update;
    SetActive(true);
    SetAsLastSibling();
    TxtVersion->SetText("Current Version: " + SplashServices::Current().appVersion());
    TxtDescription->SetText("Updating your app for better performance.");
    if (auto* dialogs = app::ApplicationDialogManager::TryInstance()) dialogs->HideLoader();
    // The dialog can be initialised more than once; without the removal, each time would add
    // another listener and one press would act repeatedly.
    BtnOff->OnClick.RemoveAllListeners();
    BtnClose->OnClick.RemoveAllListeners();
    BtnUpdateNow->OnClick.RemoveAllListeners();
    BtnOff->OnClick.AddListener([] {});
    BtnClose->OnClick.AddListener([this] {
        HideDialog();
        // The splash is told only after the dialog is hidden, and may itself be gone by then.
        if (auto* splash = SplashController::Instance()) splash->OnUpdateAbandoned();
    });
    BtnUpdateNow->OnClick.AddListener([this] { downLoadFromServer(); });
    downLoadFromServer();
}

void DialogAutoUpdateController::HideDialog() { SetActive(false); }

void DialogAutoUpdateController::OnDisable() {
    // A hidden dialog keeps nothing running.
    if (running_) {
        // request_ names the package or the signature download, whichever was started last, so one
        // cancel serves both.
        if (const auto& cancel = SplashServices::Current().cancelDownload) cancel(request_);
        running_ = false;
    }
}

void DialogAutoUpdateController::Update(float) {
    // The widgets are written from progress_ on each update, so the download callbacks only have
    // to store a number.
    Progress->SetFillAmount(progress_);
    TxtProgress->SetText(ProgressText(progress_));
}

void DialogAutoUpdateController::downLoadFromServer() {
    if (running_) return;
    const auto& services = SplashServices::Current();
    const std::string url = data.AndroidAppLink.value_or("");
    progress_ = 0;
    // Disabled before the checks below; each early return goes through DownloadFailed, which
    // enables the button again.
    BtnUpdateNow->SetInteractable(false);
    TxtDescription->SetText("Updating your app for better performance.");
    if (url.empty()) return DownloadFailed("the server names no package address");
    if (!services.isAllowedAddress(url)) return DownloadFailed("the package address is not allowed: " + url);
    if (!services.download) return DownloadFailed("no HTTP client");
    const fs::path target = PackagePath();
    platform::http::FileDownloadRequest request;
    request.url = url;
    request.headers = {{"User-Agent", UserAgent}};
    request.target = target;
    // 64u << 20 is 67,108,864 bytes.
    request.maxBytes = MaxPackageBytes;
    auto self = GetHandleAs<DialogAutoUpdateController>();
    // An unknown or zero total leaves the progress as it was, which also avoids a division by
    // zero. With 16 MiB received of 64 MiB the value is 0.25, shown as "Complete: 25 %".
    request.progress = [self](std::uint64_t received, std::optional<std::uint64_t> total) {
        if (self && total && *total > 0)
            self->progress_ = static_cast<float>(static_cast<double>(received) / static_cast<double>(*total));
    };
    // The flag goes up first: a download that fails at once calls back inside the call.
    running_ = true;
    request_ = services.download(std::move(request), [self, target](platform::http::FileDownloadResult result) {
        if (self) self->OnPackageDownloaded(target, result);
    });
}

void DialogAutoUpdateController::OnPackageDownloaded(const fs::path& path,
                                                     const platform::http::FileDownloadResult& result) {
    // The package transfer is over in any case; DownloadSignature raises the flag again for its
    // own transfer.
    running_ = false;
    // A failed save is let through here, so that the size and the target path are logged before it
    // ends in DownloadFailed too.
    if (!result.Ok() && !result.saveFailed) return DownloadFailed(result.error);
    progress_ = 1.0f;
    spdlog::info("{}::Done downloading. Size: {}", kLog, result.bytes);
    if (result.createdDir) spdlog::info("{}::Created Dir", kLog);
    if (result.saveFailed) {
        spdlog::error("{}::Failed To Save Data to: {}", kLog, path.string());
        spdlog::error("{}::Error: {}", kLog, result.error);
        spdlog::error("{}::Error saving data", kLog);
        return DownloadFailed(result.error);
    }
    spdlog::info("{}::Saved Data to: {}", kLog, path.string());
    DownloadSignature(path);
}

void DialogAutoUpdateController::DownloadSignature(const fs::path& package) {
    const auto& services = SplashServices::Current();
    const std::string url = data.AndroidAppLink.value_or("") + ".sig";
    // concat changes the path it is called on, hence the copy. The result lies next to the package
    // as "Pellino.deb.sig".
    const fs::path target = fs::path(package).concat(".sig");
    platform::http::FileDownloadRequest request;
    request.url = url;
    request.headers = {{"User-Agent", UserAgent}};
    request.target = target;
    request.maxBytes = MaxSignatureBytes;
    request.timeout = 60.0;
    auto self = GetHandleAs<DialogAutoUpdateController>();
    // Raised again so that hiding the dialog also cancels the signature download and
    // downLoadFromServer does not start a second package download meanwhile.
    running_ = true;
    request_ = services.download(std::move(request), [self, package, target](platform::http::FileDownloadResult r) {
        if (!self) return;
        self->running_ = false;
        if (!r.Ok()) {
            RemoveFile(target);
            return self->Refuse(package, "the signature could not be downloaded: " + r.error);
        }
        std::ifstream in(target, std::ios::binary);
        std::string signature((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool readOk = !in.bad();
        // Closed before the deletion, since some systems refuse to delete an open file. The
        // signature is needed only in memory from here on.
        in.close();
        RemoveFile(target);
        if (!readOk) return self->Refuse(package, "the signature could not be read");
        self->CheckAndInstall(package, signature);
    });
}

// The package reaches installApp only if a release key is configured and CheckUpdatePackage
// returns an empty text; any other text is the reason for the refusal.
void DialogAutoUpdateController::CheckAndInstall(const fs::path& package, const std::string& signature) {
    const auto& services = SplashServices::Current();
    if (services.releasePublicKey.empty()) return Refuse(package, "no release public key is configured");
    const std::string problem = platform::update::CheckUpdatePackage(package, signature, services.releasePublicKey);
    if (!problem.empty()) return Refuse(package, problem);
    spdlog::info("{}::the package is signed with the release key", kLog);
    installApp(package.string());
}

bool DialogAutoUpdateController::installApp(const std::string& packagePath) {
    const auto& services = SplashServices::Current();
    // The hand-over follows this call, so quit() has to return and let the process go on for a
    // while.
    services.quit();
    spdlog::info("{}::Installing App", kLog);
    std::string error;
    if (!services.handToInstaller(packagePath, services.installerCommand, error)) {
        spdlog::error("{}::{}", kLog, error);
        return false;
    }
    spdlog::info("{}::Installed Succesfully", kLog);
    return true;
}

// Its callers have already cleared running_, so hiding the dialog finds no transfer to cancel. The
// package is deleted first, so nothing refused is left when the splash takes over.
void DialogAutoUpdateController::Refuse(const fs::path& package, const std::string& why) {
    spdlog::error("{}::the update package is refused: {}", kLog, why);
    RemoveFile(package);
    HideDialog();
    Toast("The update could not be verified");
    if (auto* splash = SplashController::Instance()) splash->OnUpdateAbandoned();
}

// Also serves failures found before any transfer began. Clearing running_ and enabling the button
// belong together: with the flag still set, a press on "Update Now" would return at once.
void DialogAutoUpdateController::DownloadFailed(const std::string& why) {
    spdlog::error("{}::the update download failed: {}", kLog, why);
    running_ = false;
    progress_ = 0;
    TxtDescription->SetText("The download failed. Tap Update Now to try again.");
    BtnUpdateNow->SetInteractable(true);
}

}  // namespace pellino::account
