#pragma once
// Registers the layout types of the shared overlays (ApplicationDialogManager, the
// dialog controllers, ToastController, PopDialog, ButtonPopController, ButtonAnimation,
// ButtonFilterToggle) with a scene's type registry.
namespace pellino::engine {
class TypeRegistry;
}

namespace pellino::app {

void RegisterDialogTypes(engine::TypeRegistry& registry);

}  // namespace pellino::app
