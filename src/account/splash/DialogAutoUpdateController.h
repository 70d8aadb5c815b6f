#pragma once
// The automatic update of a directly installed copy: shown by the splash when the server's
// version is newer, it downloads the package at once (progress picture and "Complete: {0} %"),
// saves it as data/Pellino.deb under the data folder, fetches its detached signature (the same
// address + ".sig") and checks both against the release key. A package that fails the check (or
// any step before it) is deleted, the dialog hides and a toast says the update could not be
// verified; a checked one is handed to the installer step after the application was asked to
// quit. A downloaded package is never run unchecked.
//
// "Update Now" starts the download again after a failure; it cannot be pressed while one runs.
// The close button hides the dialog; the background button does nothing.
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "net/wire/WebRecords.h"
#include "platform/http/FileDownload.h"

namespace pellino::engine {
class Button;
class Image;
class Text;
}  // namespace pellino::engine

namespace pellino::account {

class DialogAutoUpdateController : public engine::Node {
public:
    explicit DialogAutoUpdateController(std::string name = "DialogAutoUpdate");
    std::string_view TypeName() const override { return "DialogAutoUpdateController"; }

    static constexpr const char* UserAgent =
        "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/55.0.2883.87 "
        "Safari/537.36";
    static constexpr const char* PackageFolder = "data";
    static constexpr const char* PackageName = "Pellino.deb";
    static constexpr std::uint64_t MaxPackageBytes = 64u << 20;
    static constexpr std::uint64_t MaxSignatureBytes = 4096;

    void InitDialog(const net::UpdateModel& data);
    void HideDialog();
    // Starts the download of the pending update (nothing while one is running).
    void downLoadFromServer();
    // Asks the application to quit and hands the checked package to the installer step; true
    // when the hand-over raised no error.
    bool installApp(const std::string& packagePath);

    // "Complete: {0} %" with progress x 100 rounded to the nearest whole number, halves to even.
    static std::string ProgressText(float progress);
    // Where the package is saved: <data folder>/data/Pellino.deb.
    static std::filesystem::path PackagePath();

    bool Downloading() const { return running_; }
    float DownloadProgress() const { return progress_; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void Update(float deltaTime) override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void OnPackageDownloaded(const std::filesystem::path& path, const platform::http::FileDownloadResult& result);
    void DownloadSignature(const std::filesystem::path& package);
    void CheckAndInstall(const std::filesystem::path& package, const std::string& signature);
    // Deletes what was downloaded, hides the dialog and says so; the splash offers offline play.
    void Refuse(const std::filesystem::path& package, const std::string& why);
    // The download stopped short of the check: the dialog stays and can try again.
    void DownloadFailed(const std::string& why);

    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Button* BtnUpdateNow = nullptr;
    engine::Text* TxtDescription = nullptr;
    engine::Text* TxtVersion = nullptr;
    engine::Text* TxtProgress = nullptr;
    engine::Image* Progress = nullptr;

    net::UpdateModel data;
    std::uint64_t request_ = 0;  // the running download's id, for cancelling
    bool running_ = false;
    float progress_ = 0;
};

}  // namespace pellino::account
