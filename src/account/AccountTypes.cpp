#include "account/AccountTypes.h"

#include <nlohmann/json.hpp>

#include "account/splash/DialogAutoUpdateController.h"
#include "account/splash/SplahsDot.h"
#include "account/splash/SplashController.h"
#include "engine/scene/TypeRegistry.h"

namespace pellino::account {

void RegisterAccountTypes(engine::TypeRegistry& registry) {
    registry.Register<SplashController>("SplashController");
    registry.Register<SplahsDot>("SplahsDot");
    registry.Register<DialogAutoUpdateController>("DialogAutoUpdateController");
}

}  // namespace pellino::account
