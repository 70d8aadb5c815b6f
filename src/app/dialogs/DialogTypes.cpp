/*
 * Ties the type names used in layouts to the classes of the shared overlays, so that a scene's
 * registry can build them by name. It has to run on a registry before a layout naming one of these
 * types is loaded from it.
 */
#include "app/dialogs/DialogTypes.h"

#include <nlohmann/json.hpp>

#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/ApplicationUpdateDialogController.h"
#include "app/dialogs/ButtonAnimation.h"
#include "app/dialogs/ButtonFilterToggle.h"
#include "app/dialogs/ButtonPopController.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "app/dialogs/DataLoaderDialogController.h"
#include "app/dialogs/ExitGameDialogController.h"
#include "app/dialogs/InfoDialogController.h"
#include "app/dialogs/LoaderDialogController.h"
#include "app/dialogs/PopDialog.h"
#include "app/dialogs/ToastController.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/widgets/WidgetTypes.h"

namespace pellino::app {

void RegisterDialogTypes(engine::TypeRegistry& registry) {
    // The overlays are made of the engine's widgets; a registry set up by a test may
    // not have them yet.
    if (!registry.Has("Button")) engine::RegisterWidgetTypes(registry);
    // Each string is the key a layout refers to, so renaming a class must leave it alone unless
    // the layouts change too. The controllers bind their children by type as well as by name,
    // which is why the widget types above are needed along with these.
    registry.Register<ApplicationDialogManager>("ApplicationDialogManager");
    registry.Register<LoaderDialogController>("LoaderDialogController");
    registry.Register<DataLoaderDialogController>("DataLoaderDialogController");
    registry.Register<InfoDialogController>("InfoDialogController");
    registry.Register<ConfirmationDialogController>("ConfirmationDialogController");
    registry.Register<ExitGameDialogController>("ExitGameDialogController");
    registry.Register<ApplicationUpdateDialogController>("ApplicationUpdateDialogController");
    registry.Register<ToastController>("ToastController");
    registry.Register<PopDialog>("PopDialog");
    // These three are parts placed in a layout by themselves: the first two act on the button that
    // is their parent, the third is a button of its own.
    registry.Register<ButtonPopController>("ButtonPopController");
    registry.Register<ButtonAnimation>("ButtonAnimation");
    registry.Register<ButtonFilterToggle>("ButtonFilterToggle");
}

}  // namespace pellino::app
