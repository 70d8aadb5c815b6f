/*
 * Holds one process-wide set of services, built on first use; Install replaces it whole, so
 * members left unset become empty.
 */
#include "lobby/LobbyServices.h"

namespace pellino::lobby {

namespace {
LobbyServices& Storage() {
    static LobbyServices services;
    return services;
}
}  // namespace

void LobbyServices::Install(LobbyServices services) { Storage() = std::move(services); }
void LobbyServices::Clear() { Storage() = LobbyServices{}; }
LobbyServices& LobbyServices::Get() { return Storage(); }

}  // namespace pellino::lobby
