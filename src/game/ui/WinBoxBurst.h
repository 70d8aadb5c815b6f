#pragma once
// WinBoxBurst: the particle effect of a win-box cell. Play throws a ring of confetti
// pieces out of the cell's centre; they fly, spin, fall and fade out within Life seconds,
// then the effect is empty again. Sizes and speeds follow the node's own rectangle, so
// one effect fits a small board cell and a large win box alike.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/Node.h"

namespace pellino::gameui {

class WinBoxBurst : public engine::Node {
public:
    static constexpr float Life = 1.2f;

    explicit WinBoxBurst(std::string name = "WinParticle");
    std::string_view TypeName() const override { return "WinBoxBurst"; }

    void Play();
    bool IsPlaying() const { return playing_; }
    int PieceCount() const;

    void Update(float deltaTime) override;
    void ReadProperties(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Clear();
    int pieces_ = 18;
    unsigned plays_ = 0;
    bool playing_ = false;
    float elapsed_ = 0.0f;
    std::vector<engine::Vec2> velocity_;
};

}  // namespace pellino::gameui
