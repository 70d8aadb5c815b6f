#pragma once
// BackKey: the device's back key (Escape on the desktop) on a screen or dialog that is shown.
//
// The newest screen registered is asked first (the engine asks its back-key listeners newest
// first); a screen that is hidden, or under another registered screen that is shown (one brought
// to the front after it), passes the key on. A question of the dialog layer above the
// screen (the confirmation dialog) is closed first. Otherwise the screen's back or close button
// is pressed, as a tap would. A screen whose button is hidden or not interactable cannot be
// left this way: the screens behind it keep the key and the dialog layer has it (the exit
// question). Inside the game scene the game's own back key decides.
#include <cstdint>

namespace pellino::engine {
class Button;
class Node;
}  // namespace pellino::engine

namespace pellino::app {

struct BackKey {
    // Registers the screen's handler (when it is shown); 0 without an engine.
    static std::uint64_t Add(engine::Node& screen, engine::Button& back);
    // Removes it (when the screen hides) and sets id to 0; nothing for 0.
    static void Remove(std::uint64_t& id);
};

}  // namespace pellino::app
