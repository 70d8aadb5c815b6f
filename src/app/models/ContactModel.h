/*
 * Holds two plain records that Serialization.h reads and writes through their Fields() lists, with
 * the charges nested as a list in the contact record. A member left out of Fields() is neither
 * read nor written, and the list order is the order of the JSON output.
 */
#pragma once

#include <vector>

#include "app/models/Serialization.h"

namespace pellino::app {

// One withdrawal charge of the server's configuration.
struct WithdrawalChargesModel {
    // Also read from numeric text such as "2.5"; a missing or unusable value leaves 0.
    float Charge = 0;
    NullableString WType;  // withdrawal type
    NullableString CType;  // charge type
    float Gst = 0;

    static constexpr auto Fields() {
        using T = WithdrawalChargesModel;
        return std::make_tuple(PELLINO_FIELD(T, Charge), PELLINO_FIELD(T, WType), PELLINO_FIELD(T, CType),
                               PELLINO_FIELD(T, Gst));
    }
};

// The server's contact and configuration record (links, upload base address, withdrawal charges).
struct ContactModel {
    NullableString Email;
    NullableString Facebook;
    NullableString Twitter;
    NullableString Instagram;
    NullableString SupportContact;
    NullableString TermsUrl;
    NullableString PrivacyPolicyUrl;
    NullableString BaseUrl;
    NullableString GameRuleUrl;
    // Reading also accepts integers (nonzero is true) and the texts "true" and "false" in any
    // case.
    bool IsAddCoinVisible = false;
    NullableString Website;
    NullableString ShareLink;
    NullableString BrandName;
    // Null and an empty array stay distinct: null clears the optional, [] gives an empty vector.
    // Entries that are not objects are dropped on reading.
    std::optional<std::vector<WithdrawalChargesModel>> WithdrawalCharges;

    static constexpr auto Fields() {
        using T = ContactModel;
        // Each member's name is also its JSON key, so renaming one changes the wire format.
        return std::make_tuple(PELLINO_FIELD(T, Email), PELLINO_FIELD(T, Facebook), PELLINO_FIELD(T, Twitter),
                               PELLINO_FIELD(T, Instagram), PELLINO_FIELD(T, SupportContact),
                               PELLINO_FIELD(T, TermsUrl), PELLINO_FIELD(T, PrivacyPolicyUrl),
                               PELLINO_FIELD(T, BaseUrl), PELLINO_FIELD(T, GameRuleUrl),
                               PELLINO_FIELD(T, IsAddCoinVisible), PELLINO_FIELD(T, Website),
                               PELLINO_FIELD(T, ShareLink), PELLINO_FIELD(T, BrandName),
                               PELLINO_FIELD(T, WithdrawalCharges));
    }
};

}  // namespace pellino::app
