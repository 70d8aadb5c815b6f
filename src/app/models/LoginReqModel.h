#pragma once

#include "app/models/Serialization.h"

namespace pellino::app {

// The login request, and the remembered credentials (only MobNo and Pin set). Holds a PIN:
// stored only sealed, never logged.
struct LoginReqModel {
    NullableString MobNo;
    NullableString Email;
    NullableString Pin;
    NullableString DeviceId;
    NullableString DeviceToken;

    static constexpr auto Fields() {
        using T = LoginReqModel;
        return std::make_tuple(PELLINO_FIELD(T, MobNo), PELLINO_FIELD(T, Email), PELLINO_FIELD(T, Pin),
                               PELLINO_FIELD(T, DeviceId), PELLINO_FIELD(T, DeviceToken));
    }
};

}  // namespace pellino::app
