#pragma once
// The layout types of the set-up screens of games on the device.
namespace pellino::engine {
class TypeRegistry;
}

namespace pellino::lobby {

// Registers PlayVsComputerGameSettingsController and PlayOfflineSettingsController.
void RegisterSetupTypes(engine::TypeRegistry& registry);

}  // namespace pellino::lobby
