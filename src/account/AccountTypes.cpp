/*
 * Fills a type registry with the controllers of the account screens, pairing each class registered
 * here with a string equal to its class name. It keeps no state of its own; everything goes into
 * the registry the caller passes in.
 */
#include "account/AccountTypes.h"

#include <nlohmann/json.hpp>

#include "account/profile/ProfileDialogController.h"
#include "account/splash/DialogAutoUpdateController.h"
#include "account/login/ChangePasswordDialogController.h"
#include "account/login/ForgotPasswordDialogController.h"
#include "account/login/LoginController.h"
#include "account/login/LoginDialogController.h"
#include "account/login/NewPasswordDialogController.h"
#include "account/login/OtpVerificationDialogController.h"
#include "account/login/RegistrationDialogController.h"
#include "account/splash/SplahsDot.h"
#include "account/splash/SplashController.h"
#include "engine/scene/TypeRegistry.h"

namespace pellino::account {

void RegisterAccountTypes(engine::TypeRegistry& registry) {
    // The names are separate literals, so renaming a class does not change the string it is
    // registered under.
    registry.Register<SplashController>("SplashController");
    registry.Register<SplahsDot>("SplahsDot");
    // The profile types have their own registration function, so one added there reaches this
    // registry without a change here.
    RegisterProfileTypes(registry);
    registry.Register<DialogAutoUpdateController>("DialogAutoUpdateController");
    registry.Register<LoginController>("LoginController");
    registry.Register<LoginDialogController>("LoginDialogController");
    registry.Register<RegistrationDialogController>("RegistrationDialogController");
    registry.Register<OtpVerificationDialogController>("OtpVerificationDialogController");
    registry.Register<ForgotPasswordDialogController>("ForgotPasswordDialogController");
    registry.Register<NewPasswordDialogController>("NewPasswordDialogController");
    registry.Register<ChangePasswordDialogController>("ChangePasswordDialogController");
}

}  // namespace pellino::account
