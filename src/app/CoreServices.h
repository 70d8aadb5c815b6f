#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/PreferenceManager.h"
#include "platform/crypto/SecretBox.h"
#include "platform/device/Device.h"
#include "platform/prefs/KeyValueStore.h"

namespace pellino::app {

// The services every run needs before the first scene, opened from the data folder:
//   <data>/secret.key  the per-install key (0600)     <data>/prefs.db  the preference store
//   <cache>/Resources/Cache/  pictures (see ApplicationManager)
// The composition root keeps this object alive for the whole run; PreferenceManager::Instance()
// works while it lives.
struct CoreServices {
    std::string dataDir;
    std::string cacheDir;
    std::shared_ptr<const platform::SecretBox> secretBox;
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<platform::Device> device;
    std::unique_ptr<PreferenceManager> preferences;

    // Nothing (with the reason in error) when the folders, the key file or the database cannot be
    // opened. dataDirOverride is the --data-dir option.
    static std::unique_ptr<CoreServices> Open(const std::optional<std::string>& dataDirOverride, std::string& error);
};

}  // namespace pellino::app
