#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/models/Serialization.h"

// Records of the web endpoints (form posts whose replies are RpcResponseModel).
namespace pellino::net {

using app::NullableString;
using app::RawJson;

// A maintenance window and the minimum versions.
struct MaintenanceModel {
    bool IsForefull = false;
    NullableString Msg;
    float AndroidVersion = 0;
    float IosVersion = 0;
    NullableString StartDate;
    NullableString EndDate;

    static constexpr auto Fields() {
        using T = MaintenanceModel;
        return std::make_tuple(PELLINO_FIELD(T, IsForefull), PELLINO_FIELD(T, Msg), PELLINO_FIELD(T, AndroidVersion),
                               PELLINO_FIELD(T, IosVersion), PELLINO_FIELD(T, StartDate), PELLINO_FIELD(T, EndDate));
    }
};

// The versions on the stores and whether an update is forced.
struct UpdateModel {
    NullableString IOSAppLink;
    NullableString AndroidAppLink;
    NullableString UpdatedAndroidAppVersion;
    NullableString UpdatedIOSAppVersion;
    bool IsForcefulUpdate = false;

    static constexpr auto Fields() {
        using T = UpdateModel;
        return std::make_tuple(PELLINO_FIELD(T, IOSAppLink), PELLINO_FIELD(T, AndroidAppLink),
                               PELLINO_FIELD(T, UpdatedAndroidAppVersion), PELLINO_FIELD(T, UpdatedIOSAppVersion),
                               PELLINO_FIELD(T, IsForcefulUpdate));
    }
};

// The body of the start-up check.
struct MaintenanceUpdateModel {
    std::optional<::pellino::net::MaintenanceModel> MaintenanceModel;
    std::optional<UpdateModel> ActiveAppVersion;
    float ScaleRatio = 0;

    static constexpr auto Fields() {
        using T = MaintenanceUpdateModel;
        return std::make_tuple(PELLINO_FIELD(T, MaintenanceModel), PELLINO_FIELD(T, ActiveAppVersion),
                               PELLINO_FIELD(T, ScaleRatio));
    }
};

// A profile picture upload (Base64 JPEG) and its stored address.
struct UploadMediaModel {
    NullableString ProfilePic;
    NullableString ProfilePicUrl;
    NullableString UserId;

    static constexpr auto Fields() {
        using T = UploadMediaModel;
        return std::make_tuple(PELLINO_FIELD(T, ProfilePic), PELLINO_FIELD(T, ProfilePicUrl), PELLINO_FIELD(T, UserId));
    }
};
}  // namespace pellino::net
