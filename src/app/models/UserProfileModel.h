/*
 * Holds one user's account data as plain members with guest defaults, and Fields() hands the same
 * members out as one compile-time tuple, so that other code can walk them without naming each.
 */
#pragma once

#include <cstdint>

#include "app/models/Serialization.h"

namespace pellino::app {

// The logged-in user as the server returns it on login, registration and profile requests.
// Holds the account's PIN, so it is only ever stored sealed.
struct UserProfileModel {
    NullableString MobNo;
    NullableString PPic;
    NullableString Pin;
    // The defaults here and in userType describe a guest, so a record that has not been filled in
    // yet already reads as one.
    NullableString UName = "Guest";
    NullableString UserId = "1";
    NullableString CountryId = "0";
    // Kept as text, unlike Coins and FunCoins, so it must be parsed before any arithmetic.
    NullableString Earnings = "0";
    double Coins = 0;
    double FunCoins = 0;
    NullableString GWon = "0";
    // The default includes the percent sign, so the text is not a bare number.
    NullableString WinR = "0%";
    NullableString TwoPWin = "0";
    NullableString FourPWin = "0";
    NullableString PvtTblWin = "0";
    bool IsKYC = false;
    UserType userType = UserType::Guest;
    bool IsActive = false;
    NullableString RefferalCode;
    NullableString FcmToken;
    std::int64_t MinWithdrawalAmt = 0;
    std::int64_t MaxWithdrawalAmt = 0;

    // The list is kept by hand, in declaration order. A new member must be added here too, or code
    // that walks the tuple will miss it.
    static constexpr auto Fields() {
        using T = UserProfileModel;
        return std::make_tuple(PELLINO_FIELD(T, MobNo), PELLINO_FIELD(T, PPic), PELLINO_FIELD(T, Pin),
                               PELLINO_FIELD(T, UName), PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, CountryId),
                               PELLINO_FIELD(T, Earnings), PELLINO_FIELD(T, Coins), PELLINO_FIELD(T, FunCoins),
                               PELLINO_FIELD(T, GWon), PELLINO_FIELD(T, WinR), PELLINO_FIELD(T, TwoPWin),
                               PELLINO_FIELD(T, FourPWin), PELLINO_FIELD(T, PvtTblWin), PELLINO_FIELD(T, IsKYC),
                               PELLINO_FIELD(T, userType), PELLINO_FIELD(T, IsActive),
                               PELLINO_FIELD(T, RefferalCode), PELLINO_FIELD(T, FcmToken),
                               PELLINO_FIELD(T, MinWithdrawalAmt), PELLINO_FIELD(T, MaxWithdrawalAmt));
    }
};

}  // namespace pellino::app
