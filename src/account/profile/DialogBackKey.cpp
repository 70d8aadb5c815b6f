/*
 * Ties a back-key listener to a dialog through handles, since the listener can outlast the nodes,
 * and gives out the id that Remove needs.
 */
#include "account/profile/DialogBackKey.h"

#include "engine/Engine.h"
#include "engine/widgets/Button.h"

namespace pellino::account {

std::uint64_t DialogBackKey::Add(engine::Node& dialog, engine::Button& close) {
    auto* engine = engine::Engine::TryInstance();
    if (!engine) return 0;
    auto dialogHandle = dialog.GetHandle();
    auto closeHandle = close.GetHandleAs<engine::Button>();
    return engine->AddBackKeyListener([dialogHandle, closeHandle] {
        // False leaves the key unhandled when the dialog is gone or hidden; a shown dialog answers
        // true even if its close button is hidden.
        if (!dialogHandle || !dialogHandle->ActiveInHierarchy()) return false;
        if (closeHandle && closeHandle->ActiveInHierarchy()) closeHandle->Press();
        return true;
    });
}

void DialogBackKey::Remove(std::uint64_t& id) {
    if (id == 0) return;
    if (auto* engine = engine::Engine::TryInstance()) engine->RemoveBackKeyListener(id);
    id = 0;
}

}  // namespace pellino::account
