/*
 * Carries the result of a Google sign-in as a plain record, whose members Fields() lists as a
 * tuple and whose JSON text toJson() gets from app::ToJson.
 */
#pragma once

#include <string>
#include <vector>

#include "app/models/Serialization.h"

namespace pellino::account {

// The Google sign-in result as the sign-in layer reports it (member names as on the wire).
struct User {
    std::string id;
    bool status = false;
    std::string event_name;
    std::string error;
    std::string email;
    std::string displayName;
    std::string givenName;
    std::string familyName;
    std::string photoUrl;
    std::string expirationTime;
    std::string obfuscatedIdentifier;
    std::vector<std::string> grantedScopes;

    // Each member above has its entry here, in the order of declaration. A member added to the
    // struct must be added to this tuple as well, or code that walks Fields() will not see it.
    static constexpr auto Fields() {
        using T = User;
        return std::make_tuple(PELLINO_FIELD(T, id), PELLINO_FIELD(T, status), PELLINO_FIELD(T, event_name),
                               PELLINO_FIELD(T, error), PELLINO_FIELD(T, email), PELLINO_FIELD(T, displayName),
                               PELLINO_FIELD(T, givenName), PELLINO_FIELD(T, familyName), PELLINO_FIELD(T, photoUrl),
                               PELLINO_FIELD(T, expirationTime), PELLINO_FIELD(T, obfuscatedIdentifier),
                               PELLINO_FIELD(T, grantedScopes));
    }

    // Its JSON text.
    std::string toJson() const { return app::ToJson(*this); }
};

}  // namespace pellino::account
