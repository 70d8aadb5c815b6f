#include "app/CoreServices.h"

#include "platform/device/DataDir.h"

namespace pellino::app {

std::unique_ptr<CoreServices> CoreServices::Open(const std::optional<std::string>& dataDirOverride, std::string& error) {
    auto core = std::make_unique<CoreServices>();
    auto data = platform::DataDir::Resolve(dataDirOverride);
    if (!data) {
        error = "no data folder (set XDG_DATA_HOME or HOME, or pass --data-dir)";
        return nullptr;
    }
    auto cache = platform::DataDir::ResolveCache(dataDirOverride);
    core->dataDir = *data;
    core->cacheDir = cache.value_or(*data + "/cache");
    core->secretBox = platform::SecretBox::LoadOrCreate(core->dataDir + "/secret.key");
    if (!core->secretBox) {
        error = "cannot read or create the key file in " + core->dataDir;
        return nullptr;
    }
    core->store = platform::KeyValueStore::Open(core->dataDir + "/prefs.db", core->secretBox);
    if (!core->store) {
        error = "cannot open the preference store in " + core->dataDir;
        return nullptr;
    }
    platform::Device::Options options;
    options.dataDir = core->dataDir;
    core->device = std::make_unique<platform::Device>(std::move(options));
    core->preferences = std::make_unique<PreferenceManager>(*core->store);
    return core;
}

}  // namespace pellino::app
