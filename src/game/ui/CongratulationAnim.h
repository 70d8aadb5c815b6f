#pragma once
// CongratulationAnim: the banner layer of the result dialog. Each Init shows the layer
// and one banner (win, lose or victory), which moves to `destination` over 0.3 s while
// scaling to 1.3 with a bouncing ease-out, then back to 1 over 0.2 s (bouncing ease-in).
#include <map>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::gameui {

class CongratulationAnim : public engine::Node {
public:
    explicit CongratulationAnim(std::string name = "CongratulationAnim");
    std::string_view TypeName() const override { return "CongratulationAnim"; }

    void InitWinPanel();
    void InitLosePanel();
    void InitVictoryPanel();

    engine::Node* destination = nullptr;
    engine::Node* YouWinPanel = nullptr;
    engine::Node* YouLosePanel = nullptr;
    engine::Node* VictoryPanel = nullptr;

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Play(engine::Node& banner);
    std::map<const engine::Node*, engine::Vec2> startPositions_;
};

}  // namespace pellino::gameui
