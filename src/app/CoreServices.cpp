/*
 * Opens the start-up services in dependency order: folders, then the key, the store that takes the
 * key, the device id, and the preferences built on the store. A step that fails leaves its message
 * in error and returns null, and the unique_ptr then destroys whatever was already opened. The
 * caller gets either a complete object or nothing.
 */
#include "app/CoreServices.h"

#include "platform/device/DataDir.h"
#include "platform/device/ProcessGuard.h"

namespace pellino::app {

std::unique_ptr<CoreServices> CoreServices::Open(const std::optional<std::string>& dataDirOverride, std::string& error,
                                                 Options options) {
    // Comes before the first folder or file is touched, so that the process-wide settings cover
    // everything opened below.
    platform::ProcessGuard::Apply();
    auto core = std::make_unique<CoreServices>();
    auto data = platform::DataDir::Resolve(dataDirOverride, &error);
    if (!data) return nullptr;
    auto cache = platform::DataDir::ResolveCache(dataDirOverride, &error);
    if (!cache) return nullptr;
    core->dataDir = *data;
    core->cacheDir = *cache;

    // Collects the bare cause from the later steps, so that error can wrap it in advice.
    std::string problem;
    core->secretBox = platform::SecretBox::LoadOrCreate(core->dataDir + "/" + KeyFileName, &problem);
    if (!core->secretBox) {
        error = "the preferences key cannot be used: " + problem +
                ". The file was left as it is; without it the remembered login cannot be read. Fix or move it "
                "aside, or start with --data-dir and another folder.";
        return nullptr;
    }
    core->store = platform::KeyValueStore::Open(core->dataDir + "/" + DatabaseFileName, core->secretBox, &problem,
                                                options.store);
    if (!core->store) {
        error = problem;
        return nullptr;
    }
    platform::Device::Options deviceOptions;
    deviceOptions.dataDir = core->dataDir;
    core->device = platform::Device::Open(std::move(deviceOptions), problem);
    if (!core->device) {
        error = "the device id cannot be used: " + problem;
        return nullptr;
    }
    core->preferences = std::make_unique<PreferenceManager>(*core->store);
    // Every start path, not just the splash: a game started from the command line on a new data
    // folder would otherwise run with the sound effects off.
    if (!PreferenceManager::InitDefaultSetting()) {
        error = "the first-run settings cannot be written to " + core->dataDir + "/" + DatabaseFileName +
                "; check that the folder is writable and the disk not full";
        // The message above reads core->dataDir, so the object can go only after error is built.
        core.reset();
        return nullptr;
    }
    return core;
}

}  // namespace pellino::app
