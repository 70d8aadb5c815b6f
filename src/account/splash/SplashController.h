#pragma once
// The splash scene's controller: brings a cold start to the login scene, the lobby (and from
// there a running game), the update dialogs, or the offer to play offline.
//
// When shown it resets the hand-off keys and writes the first-run defaults, then on its first
// frame writes the version text and, with the network up, asks the control panel about
// maintenance and the current version. A maintenance notice is shown with "OK"; a blocking one
// comes back while the installed version is not newer than the server's. Otherwise an outdated
// copy gets the update: the download-page dialog when it came from a distribution package, the
// automatic download for a direct install. A current copy opens the room connection, asks for
// the contact record and logs in with the remembered credentials (none: the login scene).
//
// The splash always leads somewhere: while the network is down, the check fails, its reply has
// no data, or online play is off, it retries the check with a growing wait and, after a short
// wait, offers offline play; the retries go on if the offer is declined. The network coming
// back and the room connection reconnecting repeat the check at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/Event.h"
#include "engine/Node.h"
#include "net/wire/NetEnums.h"
#include "net/wire/RpcRecords.h"
#include "net/wire/WebRecords.h"

namespace pellino::engine {
class Text;
}
namespace pellino::app {
struct UserProfileModel;
}

namespace pellino::account {

class DialogAutoUpdateController;

class SplashController : public engine::Node {
public:
    std::string_view TypeName() const override { return "SplashController"; }
    static SplashController* Instance() { return instance_; }

    // Called once on the first frame after the version text is set, instead of the start-up
    // sequence; games started from the command line use it to go straight on.
    static void SetOnFirstFrame(std::function<void()> fn) { onFirstFrame_ = std::move(fn); }

    void OnLayoutLoaded(const nlohmann::json& props);

    // ---- the start-up sequence ----
    void InitDialog();
    void CheckForMaintenanceAndUpdate();
    void OnSuccessResponseMaintenance(const net::RpcResponseModel& response,
                                      const std::optional<net::MaintenanceUpdateModel>& maintenanceUpdateModel);
    void OnFailureResponseMaintenance(const std::string& message);
    void CheckForUpdate(const net::UpdateModel& updateModel);
    void ValidateLogin();
    void OnResponseLoginUser(const app::UserProfileModel& profile);
    void OnInternetStateChange(net::InternetState state);
    void OnReconnectedToServer();
    // The automatic update was closed or failed: no way online with this copy.
    void OnUpdateAbandoned();

    // The leading decimal number of a version text as a 32-bit float ("1.10" reads 1.1, "0.1.0"
    // reads 0.1); nothing when the text does not start with a digit.
    static std::optional<float> ParseVersion(std::string_view text);
    // Whether version a <= version b, both read as above; false when either cannot be read.
    static bool IsVersionAtMost(std::string_view a, std::string_view b);

    // Checks started by this run (network and retries included).
    static int ChecksStarted() { return checksStarted_; }
    DialogAutoUpdateController* DialogAutoUpdate() const { return dialogAutoUpdate_; }

    static constexpr float kDotStagger = 0.25f;
    static constexpr float kDotCycle = 2.25f;

protected:
    void Start() override;
    void Update(float deltaTime) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Opens the room connection; once connected, the remembered login.
    void OpenRoomConnection();
    // The check could not be made or gave nothing usable: retry later, offer offline play.
    void CheckFailed(const std::string& why);
    void ScheduleRetry();
    void StartOfflineOfferWait();
    void ShowOfflineOffer();
    void StopWaiting();
    void ShowMaintenance(const net::MaintenanceModel& maintenance, const std::optional<net::UpdateModel>& update);
    void ShowStoreUpdateDialog();
    void LoadScene(std::string_view scene);
    bool NetworkUp() const;
    bool OnlinePlay() const;

    engine::Text* txtAppVersion_ = nullptr;
    DialogAutoUpdateController* dialogAutoUpdate_ = nullptr;
    bool leaving_ = false;          // a scene load was asked: the splash is done
    bool updating_ = false;         // an update dialog ended the sequence
    bool connecting_ = false;       // the room connection or the login is under way
    bool failing_ = false;          // nothing reachable since the last progress
    bool offerShown_ = false;       // the offline offer was shown since the last progress
    float retryWait_ = 0;
    app::Event<net::InternetState>::Token internetToken_ = 0;
    app::Event<>::Token reconnectToken_ = 0;

    static inline SplashController* instance_ = nullptr;
    static inline std::function<void()> onFirstFrame_;
    static inline int checksStarted_ = 0;
};

}  // namespace pellino::account
