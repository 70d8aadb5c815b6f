#pragma once
// WinParticle: a celebration effect of the result dialog (falling confetti pieces that
// spin). Play starts it; Stop freezes it where it is (still shown).
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::gameui {

class WinParticle : public engine::Node {
public:
    explicit WinParticle(std::string name = "WinParticle");
    std::string_view TypeName() const override { return "WinParticle"; }

    void Play();
    void Stop();
    bool IsPlaying() const { return playing_; }

    void Update(float deltaTime) override;
    void ReadProperties(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Spawn();
    bool playing_ = false;
    int pieces_ = 24;
    float fallSpeed_ = 320.0f;
    unsigned seed_ = 7;
};

}  // namespace pellino::gameui
