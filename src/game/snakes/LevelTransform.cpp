/*
 * Turns the waypoint table of a level into a small node tree, one root per snake and one child per
 * point. Build replaces the tree, and WorldPath reads it back in world units at the moment of the
 * call.
 */
#include "game/snakes/LevelTransform.h"

#include <functional>
#include <string>

#include "game/snakes/board/SSnakeWaypoints.h"

namespace pellino::snakes {

LevelTransform::LevelTransform(std::string name) : Node(std::move(name)) {}

void LevelTransform::Build(int level) {
    // The old roots go before the list is cleared, since the list is what leads to them.
    for (engine::Node* root : Snakes) root->Destroy();
    Snakes.clear();
    level_ = level;
    const int count = SSnakeWaypoints::SnakeCount(level);
    for (int i = 0; i < count; ++i) {
        auto& root = Add<engine::Node>("Snake_" + std::to_string(i));
        int k = 0;
        for (const SPoint& p : SSnakeWaypoints::Get(level, i)) {
            auto& point = root.Add<engine::Node>("P" + std::to_string(k++));
            point.SetSize({0.0f, 0.0f});
            point.SetPosition({p.X, p.Y});
        }
        Snakes.push_back(&root);
    }
}

std::vector<engine::Vec2> LevelTransform::WorldPath(int index) const {
    std::vector<engine::Vec2> out;
    if (index < 0 || index >= static_cast<int>(Snakes.size())) return out;
    std::function<void(const engine::Node&)> walk = [&](const engine::Node& n) {
        for (const auto& child : n.Children()) {
            // An inactive or destroyed node is skipped together with its whole subtree.
            if (!child->ActiveSelf() || child->IsDestroyed()) continue;
            out.push_back(child->WorldPosition());
            walk(*child);
        }
    };
    walk(*Snakes[static_cast<size_t>(index)]);
    return out;
}

// Snakes and the level number are not set on the copy here.
std::unique_ptr<engine::Node> LevelTransform::CloneSelf() const {
    auto copy = std::make_unique<LevelTransform>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

}  // namespace pellino::snakes
