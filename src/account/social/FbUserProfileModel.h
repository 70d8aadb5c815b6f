#pragma once

#include "app/models/Serialization.h"

namespace pellino::account {

// The Facebook user a sign-in found: the Graph reply's "id", "first_name", "last_name" and
// "email" (null when the reply lacks the key) and the address of the user's large picture.
struct FbUserProfileModel {
    app::NullableString UserId;
    app::NullableString FirstName;
    app::NullableString LastName;
    app::NullableString ProfileUrl;
    app::NullableString Email;

    static constexpr auto Fields() {
        using T = FbUserProfileModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, FirstName), PELLINO_FIELD(T, LastName),
                               PELLINO_FIELD(T, ProfileUrl), PELLINO_FIELD(T, Email));
    }
};

}  // namespace pellino::account
