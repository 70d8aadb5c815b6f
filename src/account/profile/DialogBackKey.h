#pragma once
// DialogBackKey: the device's back key (Escape on the desktop) closes the topmost profile
// dialog through its close button while the dialog is shown. Dialogs opened later sit above
// in the engine's back-key stack, so the key closes them first.
#include <cstdint>

namespace pellino::engine {
class Button;
class Node;
}  // namespace pellino::engine

namespace pellino::account {

struct DialogBackKey {
    // Registers the handler; 0 without an engine.
    static std::uint64_t Add(engine::Node& dialog, engine::Button& close);
    // Removes it and sets id to 0.
    static void Remove(std::uint64_t& id);
};

}  // namespace pellino::account
