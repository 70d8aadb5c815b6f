/*
 * Maps a small all-text record to and from JSON through its Fields() list.
 */
#pragma once

#include "app/models/Serialization.h"

namespace pellino::app {

// One entry of the gift catalogue.
struct GiftModel {
    NullableString Id;
    NullableString Name;
    NullableString Pic;
    // A JSON number is accepted too: 250 is kept as "250" and written back as a string.
    NullableString Cost;

    static constexpr auto Fields() {
        using T = GiftModel;
        return std::make_tuple(PELLINO_FIELD(T, Id), PELLINO_FIELD(T, Name), PELLINO_FIELD(T, Pic),
                               PELLINO_FIELD(T, Cost));
    }
};

}  // namespace pellino::app
