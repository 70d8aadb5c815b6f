#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Event.h"
#include "app/SingleInstance.h"
#include "app/models/LoginReqModel.h"
#include "app/models/UserProfileModel.h"
#include "net/NetUi.h"
#include "net/ServerManager.h"
#include "net/wire/RpcRecords.h"
#include "net/wire/WebRecords.h"

namespace pellino::net {

// The single place through which screens call the server. Each call stores its callback in the
// call's slot (replacing an earlier one), sends an RPC envelope through the room connection and
// queues it while the connection is down (a second call of a name already waiting is merged into
// the first). Replies are matched by name alone; each updates the preferences where it carries
// profile or configuration data, raises its callback or event, and shows the server's message
// when the call failed. Also starts the four web calls (form posts) of the control panel.
class RpcController : public app::SingleInstance<RpcController> {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // A form post: calls back once with the body, or with the transport or HTTP error text.
    using FormPoster = std::function<void(const std::string& url, const Fields& fields,
                                          std::function<void(std::optional<std::string> error, std::string body)>)>;
    struct DeviceFacts {
        std::string Installer, DeviceModel, DeviceName, Os;
        int Width = 0, Height = 0;
    };
    struct Services {
        INetUi* ui = nullptr;
        std::function<std::string()> deviceId;  // default: the application manager's
        FormPoster post;
        std::string controlPanelBase;                                  // the control-panel API base address
        std::function<bool(const std::string& url)> isAllowedAddress;  // default: https only
        std::function<DeviceFacts()> deviceFacts;
    };

    RpcController(ServerManager& server, Services services);
    // Like the room connection, the controller exists only while online play is on.
    static RpcController& Instance();
    static RpcController* TryInstance() { return HasInstance() ? &Instance() : nullptr; }
    using app::SingleInstance<RpcController>::HasInstance;
    ~RpcController();

    // ---- calls ----
    void LoginUser(app::LoginReqModel request, std::function<void(const app::UserProfileModel&)> OnResponseLoginUser,
                   std::function<void()> OnLoginFailed);
    void RegisterUser(const RegisterReqModel& request, std::function<void(const app::UserProfileModel&)> callback);
    void GetOtp(const OtpReqModel& request, std::function<void(const OtpResModel&)> callback);
    void RetrievePin(const RetrievePinReqModel& request, std::function<void(const RetrievePinResModel&)> callback);
    void ChangePassword(const ChangePinReqModel& request, std::function<void(const ChangePinResModel&)> callback);
    void GetUserData(const std::string& UserId, std::function<void(const app::UserProfileModel&)> callback);
    void EditProfile(const EditProfileReqModel& request);
    void GetContactUsData();
    void GetCurrentGame(const std::string& UserId);
    void UpdateFcmToken(const std::string& FcmToken);
    void GetOnlineGameBetlist(const OnlineGameBetReqModel& request,
                              std::function<void(const std::vector<OnlineGameBetResModel>&)> callback);
    void GetOnlinePlayers();
    void CreatePvtTable(const CreatePvtTblReqModel& request, std::function<void(const CreatePvtTblResModel&)> callback);
    void JoinPvtTable(const JoinPvtTblReqModel& request, std::function<void(const JoinPvtTblResModel&)> callback);
    void GetGiftList(const StringMap& body);
    void WithdrawGift(const StringMap& body);
    void GetShopPlan(const StringMap& body, std::function<void(const std::vector<PlanModel>&)> callback);
    void GetNoticeData(const StringMap& body, std::function<void(const NoticeModel&)> callback);
    void GetLeaderboardRules(std::function<void(const NoticeModel&)> callback);
    void GetLeaderboardList(const StringMap& body, std::function<void(const LeaderboardDataModel&)> current,
                            std::function<void(const std::vector<LeaderBoardPrevious>&)> previous);
    void GetGameWinDetails(app::GameWinType winType, std::function<void(const std::vector<GameDetails>&)> callback);
    void GetKycData(std::function<void(const KycModel&)> callback);
    void GetWithdrawHistory(std::function<void(const std::vector<WithdrawHistoryModel>&)> callback);
    void GetWithdrawOtp(const WithdrawAmountReqModel& request, std::function<void(const OtpResModel&)> callback);
    void GetWithdrawStatus(std::function<void(bool, const std::string&, const std::vector<int>&)> callback);
    void WithdrawAmount(const WithdrawAmountReqModel& request);
    void ValidateRewardCollection(std::function<void(bool, const std::string&)> callback);
    void CollectReward();

    // Queues a call and sends every waiting call once the connection is up.
    void WebRPC(const std::string& rpcName, const RawJson& data, int actionCode = 0);
    // The reply dispatcher (attached to the room connection's call slot).
    void RpcResponse(const BaseDataModel& reply);
    const std::vector<RpcRequestModel>& RpcRequestsList() const { return queue_; }

    // ---- web calls ----
    void UpdateDeviceInfo();
    void CheckForMaintenanceAndUpdateApi(
        std::function<void(const RpcResponseModel&, const std::optional<MaintenanceUpdateModel>&)> Success,
        std::function<void(const std::string&)> Failure);
    void KycApi(std::function<void(const std::optional<KycModel>&)> Success,
                std::function<void(const std::string&)> Failure, const KycModel& data);
    void UploadMediaApi(const UploadMediaModel& data);

    // ---- events ----
    app::Event<const EditProfileResModel&> EventDelegateEditProfile;
    app::Event<const std::string&> EventDelegateProfilePicUpdated;
    app::Event<const UserCoinBalanceResModel&> EventDelegateClaimGiftRes;
    app::Event<> EventUserProfileUpdated;
    app::Event<double> EventWithdrawAmount;
    app::Event<const OnlinePlayerModel&> EventOnlinePlayers;
    static inline app::Event<> OnGetScaleRatio;

    // The request text as the debug log shows it: PIN members left out, at any depth.
    static std::string LoggableJson(std::string_view json);

private:
    enum class Shown { None, Loader, DataLoader, Both };
    void Hide(Shown shown);
    void Fail(const BaseDataModel& reply, Shown shown);
    template <class R>
    void Simple(const BaseDataModel& reply, Shown shown, const std::function<void(const R&)>& callback);
    template <class R>
    void SimpleList(const BaseDataModel& reply, Shown shown,
                    const std::function<void(const std::vector<R>&)>& callback);
    void Send(std::string_view rpc, const RawJson& body, Shown shown, const char* loaderText = nullptr);
    StringMap UserIdBody() const;
    std::string StoredUserId() const;
    void StoreBalances(const NullableString& coins, const NullableString& funCoins);
    void Post(const std::string& url, const Fields& fields,
              std::function<void(std::optional<std::string>, std::string)> done);

    void OnLoginUser(const BaseDataModel& reply);
    void OnRegisterUser(const BaseDataModel& reply);
    void OnGetProfile(const BaseDataModel& reply);
    void OnCurrentGame(const BaseDataModel& reply);
    void OnLogout(const BaseDataModel& reply);
    void SendQueued();

    ServerManager& server_;
    Services services_;
    std::vector<RpcRequestModel> queue_;
    app::Event<SignalRConnection&, ConnectionState, ConnectionState>::Token stateToken_ = 0;

    std::function<void(const app::UserProfileModel&)> onLoginUser_;
    std::function<void()> onLoginFailed_;
    std::function<void(const app::UserProfileModel&)> onRegisterUser_;
    std::function<void(const OtpResModel&)> onGetOtp_;
    std::function<void(const RetrievePinResModel&)> onRetrievePin_;
    std::function<void(const ChangePinResModel&)> onChangePin_;
    std::function<void(const app::UserProfileModel&)> onGetUserData_;
    std::function<void(const std::vector<OnlineGameBetResModel>&)> onBetList_;
    std::function<void(const CreatePvtTblResModel&)> onCreatePvtTable_;
    std::function<void(const JoinPvtTblResModel&)> onJoinPvtTable_;
    std::function<void(const std::vector<PlanModel>&)> onShopPlan_;
    std::function<void(const NoticeModel&)> onNotice_;
    std::function<void(const NoticeModel&)> onLeaderboardRules_;
    std::function<void(const LeaderboardDataModel&)> onLeaderboard_;
    std::function<void(const std::vector<LeaderBoardPrevious>&)> onLeaderboardPrevious_;
    std::function<void(const std::vector<GameDetails>&)> onGameWinDetails_;
    std::function<void(const KycModel&)> onKycData_;
    std::function<void(const std::vector<WithdrawHistoryModel>&)> onWithdrawHistory_;
    std::function<void(const OtpResModel&)> onWithdrawOtp_;
    std::function<void(bool, const std::string&, const std::vector<int>&)> onWithdrawStatus_;
    std::function<void(bool, const std::string&)> onValidateReward_;
};

}  // namespace pellino::net
