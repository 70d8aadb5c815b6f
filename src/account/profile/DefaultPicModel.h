#pragma once
// DefaultPicModel: one built-in profile picture of the "default_pic" list. A chosen picture is
// stored in the profile as its Id followed by ".png".
#include <string>
#include <vector>

#include "app/models/Serialization.h"

namespace pellino::account {

struct DefaultPicModel {
    app::NullableString Id;
    app::NullableString Name;
    bool IsSelected = false;

    static constexpr auto Fields() {
        using T = DefaultPicModel;
        return std::make_tuple(PELLINO_FIELD(T, Id), PELLINO_FIELD(T, Name), PELLINO_FIELD(T, IsSelected));
    }

    // The built-in "default_pic" text asset; an empty list (logged) when missing or unreadable.
    static std::vector<DefaultPicModel> ReadBuiltIn();
    // What the profile stores for a built-in picture: "4" -> "4.png".
    static std::string StoredName(const std::string& id) { return id + ".png"; }
};

}  // namespace pellino::account
