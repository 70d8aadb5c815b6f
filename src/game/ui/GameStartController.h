#pragma once
// GameStartController: the 3-2-1 start countdown, then the words "Game" and "Start".
//
// Showing the panel (SetActive(true)) moves it to the front and runs StartAnimation(3):
// each digit is opaque at scale 1, waits 0.4 s and fades to 0.2 over 0.5 s while
// scaling to (0.7, 0.5) over the whole 0.9 s; after the last digit the words appear at
// their start positions, move to their end positions over 0.5 s, the voice plays 1.2 s
// in, and 1.3 s in both fade out over 0.7 s and the panel hides: 3 x 0.9 + 2.0 = 4.7 s.
#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/Node.h"

namespace pellino::engine {
class Image;
}

namespace pellino::gameui {

class GameStartController : public engine::Node {
public:
    explicit GameStartController(std::string name = "GameStartController");
    std::string_view TypeName() const override { return "GameStartController"; }

    // Counts TimerCounter, ..., 1 (digits of sprites 3, 2, 1), then the words at 0.
    void StartAnimation(int TimerCounter);

    // Sprite paths of the digits 3, 2, 1, in that order.
    std::array<std::string, 3> sprites{"GamePlay/Count/3", "GamePlay/Count/2", "GamePlay/Count/1"};
    engine::Vec2 GamePositionStart{-400, 0}, GamePositionEnd{-110, 0};
    engine::Vec2 StartPositionStart{400, 0}, StartPositionEnd{110, 0};

    void ReadProperties(const nlohmann::json& props);
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void KillAll();
    engine::Image* TimerCount = nullptr;
    engine::Image* Game = nullptr;
    engine::Image* Start = nullptr;
};

}  // namespace pellino::gameui
