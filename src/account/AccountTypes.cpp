#include "account/AccountTypes.h"

#include <nlohmann/json.hpp>

#include "account/profile/ProfileDialogController.h"
#include "account/splash/SplahsDot.h"
#include "account/splash/SplashController.h"
#include "engine/scene/TypeRegistry.h"

namespace pellino::account {

void RegisterAccountTypes(engine::TypeRegistry& registry) {
    registry.Register<SplashController>("SplashController");
    registry.Register<SplahsDot>("SplahsDot");
    RegisterProfileTypes(registry);
}

}  // namespace pellino::account
