#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/PreferenceManager.h"
#include "platform/crypto/SecretBox.h"
#include "platform/device/Device.h"
#include "platform/prefs/KeyValueStore.h"

namespace pellino::app {

// How CoreServices opens the store (tests shorten the lock wait).
struct CoreServicesOptions {
    platform::KeyValueStoreOptions store;
};

// The services every run needs before the first scene, opened from the data folder:
//   <data>/prefs.key     the per-install key (0600)   <data>/prefs.db  the preference store
//   <data>/device-id     the random device id         <data>/guest-secret  the guest credential
//   <cache>/Resources/Cache/  pictures (see ApplicationManager)
// This is the one way the program opens them (the client, the simulation and the tests), so the
// checks below always run: a data folder of another user or writable by others is refused, new
// files are private (umask 077), core dumps are off outside debug builds, and the first-run
// defaults are written whatever the first scene is.
// The composition root keeps this object alive for the whole run; PreferenceManager::Instance()
// works while it lives.
struct CoreServices {
    using Options = CoreServicesOptions;
    static constexpr const char* KeyFileName = "prefs.key";
    static constexpr const char* DatabaseFileName = "prefs.db";

    std::string dataDir;
    std::string cacheDir;
    std::shared_ptr<const platform::SecretBox> secretBox;
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<platform::Device> device;
    std::unique_ptr<PreferenceManager> preferences;

    // Nothing, with a message for the user in error (what is wrong, and what to do), when the
    // folders, the key file, the device id or the database cannot be opened or trusted. Nothing
    // is deleted or replaced on the way. dataDirOverride is the --data-dir option.
    static std::unique_ptr<CoreServices> Open(const std::optional<std::string>& dataDirOverride, std::string& error,
                                              Options options = {});
};

}  // namespace pellino::app
