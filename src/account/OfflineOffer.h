#pragma once
// The offer to play offline, shown when an account screen finds no network (and by the splash
// when the server cannot be reached): a confirmation dialog whose "Yes" stores a fresh guest
// profile, switches the application to offline mode and loads the lobby; "No" leaves the
// current screen as it is.
namespace pellino::account {

void ShowOfflineOffer();

// What "Yes" does, on its own (the dialog's confirm action).
void StartOfflineGuest();

}  // namespace pellino::account
