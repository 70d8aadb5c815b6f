/*
 * Scatters coloured pieces over the node's rectangle and moves them while playing. Play creates
 * the pieces as child images when the node has none, and Update moves and spins whatever children
 * it finds, sending a piece back to the top edge once it passes the bottom. Stop just clears the
 * playing flag, so a later Play resumes from the same positions.
 */
#include "game/ui/WinParticle.h"

#include <array>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/scene/LayoutJson.h"
#include "engine/widgets/Image.h"

namespace pellino::gameui {

using namespace engine;

namespace {
// The four pin colours and a gold, so the confetti matches the board.
const std::array<Color, 5> kConfetti{Color{0.74f, 0.08f, 0.10f, 1}, Color{0.01f, 0.58f, 0.26f, 1},
                                     Color{0.98f, 0.78f, 0.10f, 1}, Color{0.06f, 0.58f, 0.89f, 1},
                                     Color{1.0f, 0.84f, 0.35f, 1}};
}  // namespace

WinParticle::WinParticle(std::string name) : Node(std::move(name)) {}

void WinParticle::ReadProperties(const nlohmann::json& props) {
    layout::Read(props, "pieces", pieces_);
    layout::Read(props, "fallSpeed", fallSpeed_);
}

std::unique_ptr<Node> WinParticle::CloneSelf() const {
    auto copy = std::make_unique<WinParticle>(Name());
    CopyNodeStateTo(*copy);
    copy->pieces_ = pieces_;
    copy->fallSpeed_ = fallSpeed_;
    return copy;
}

void WinParticle::Spawn() {
    // The generator restarts from seed_, so an equal seed, piece count and rectangle repeat the
    // same scatter.
    std::mt19937 rng(seed_);
    const Rect area = LocalRect();
    std::uniform_real_distribution<float> x(area.x, area.x + area.w), y(area.y, area.y + area.h);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f), size(14.0f, 26.0f);
    for (int i = 0; i < pieces_; ++i) {
        auto& piece = Add<Image>("Piece" + std::to_string(i));
        piece.SetSprite(std::string_view("rounded_rect"));
        piece.SetColor(kConfetti[static_cast<size_t>(i) % kConfetti.size()]);
        const float s = size(rng);
        piece.SetSize({s, s * 0.6f});
        piece.SetPosition({x(rng), y(rng)});
        piece.SetRotation(angle(rng));
        piece.SetRaycastTarget(false);
    }
}

void WinParticle::Play() {
    SetActive(true);
    // Existing children are reused, so repeated Play calls don't pile up pieces.
    if (ChildCount() == 0) Spawn();
    playing_ = true;
}

void WinParticle::Stop() { playing_ = false; }

void WinParticle::Update(float deltaTime) {
    if (!playing_) return;
    const Rect area = LocalRect();
    int i = 0;
    for (const auto& child : Children()) {
        Vec2 p = child->Position();
        // The index picks one of five speeds, 0.7 to 1.1 times fallSpeed_: at 320 the first piece
        // falls 224 units a second, the fifth 352.
        p.y += fallSpeed_ * deltaTime * (0.7f + 0.1f * static_cast<float>(i % 5));
        if (p.y > area.y + area.h) p.y = area.y;
        child->SetPosition(p);
        child->SetRotation(child->Rotation() + 180.0f * deltaTime * ((i % 2) ? 1.0f : -1.0f));
        ++i;
    }
}

}  // namespace pellino::gameui
