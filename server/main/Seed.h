#pragma once

#include "main/ServerConfig.h"
#include "store/Store.h"

namespace pellino::server {

// Writes the configuration's catalogues (contact record, bets, gifts, shop plans, notice,
// prizes) into the store at start, so a fresh database is playable and the configuration
// stays the one place they are edited. Games that were running when the server stopped are
// forgotten: their rooms are gone.
void SeedStore(Store& store, const ServerConfig& config);

}  // namespace pellino::server
