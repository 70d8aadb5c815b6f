/*
 * Throws a burst of coloured pieces from the centre of its area and lets them fall and fade. Play
 * creates the pieces as child images with one velocity each; Update moves them every frame and
 * clears them when Life has passed. The two lists are matched by order, so the live children have
 * to be exactly the pieces.
 */
#include "game/ui/WinBoxBurst.h"

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/scene/LayoutJson.h"
#include "engine/widgets/Image.h"

namespace pellino::gameui {

using namespace engine;

namespace {
// The four pin colours, a gold and white: the burst matches the board's confetti.
const std::array<Color, 6> kPieces{Color{0.74f, 0.08f, 0.10f, 1}, Color{0.01f, 0.58f, 0.26f, 1},
                                   Color{0.98f, 0.78f, 0.10f, 1}, Color{0.06f, 0.58f, 0.89f, 1},
                                   Color{1.0f, 0.84f, 0.35f, 1},  Color{1.0f, 1.0f, 1.0f, 1}};
}  // namespace

WinBoxBurst::WinBoxBurst(std::string name) : Node(std::move(name)) {}

void WinBoxBurst::ReadProperties(const nlohmann::json& props) { layout::Read(props, "pieces", pieces_); }

std::unique_ptr<Node> WinBoxBurst::CloneSelf() const {
    auto copy = std::make_unique<WinBoxBurst>(Name());
    CopyNodeStateTo(*copy);
    copy->pieces_ = pieces_;
    return copy;
}

int WinBoxBurst::PieceCount() const {
    int n = 0;
    // Destroyed children remain in the list until the frame ends, so they are left out of the
    // count.
    for (const auto& child : Children()) n += child->IsDestroyed() ? 0 : 1;
    return n;
}

void WinBoxBurst::Clear() {
    for (const auto& child : Children()) child->Destroy();
    velocity_.clear();
}

void WinBoxBurst::Play() {
    Clear();
    SetActive(true);
    const Rect area = LocalRect();
    // Sizes, speeds and gravity are all multiples of the longer side, so the burst looks alike at
    // any dialog size.
    const float unit = std::max(area.w, area.h);
    // Each play scatters a little differently, but the same way on every run.
    std::mt19937 rng(1234u + plays_++);
    std::uniform_real_distribution<float> jitter(-0.25f, 0.25f), speed(1.6f, 2.8f), spin(0.0f, 360.0f),
        size(0.09f, 0.15f);
    for (int i = 0; i < pieces_; ++i) {
        auto& piece = Add<Image>("Piece" + std::to_string(i));
        // Every third piece is a circle (0, 3, 6 and so on); the rest are rectangles 60% as high
        // as they are wide.
        piece.SetSprite(std::string_view(i % 3 == 0 ? "circle" : "rounded_rect"));
        piece.SetColor(kPieces[static_cast<size_t>(i) % kPieces.size()]);
        const float s = size(rng) * unit;
        piece.SetSize({s, i % 3 == 0 ? s : s * 0.6f});
        piece.SetPosition(area.Center());
        piece.SetRotation(spin(rng));
        piece.SetRaycastTarget(false);
        // Spreads the pieces evenly around the circle with a jitter of up to 0.025 of a turn. With
        // 12 pieces, piece 3 sits at 3/12 of a turn, 90 degrees, give or take 9.
        const float a = (static_cast<float>(i) / static_cast<float>(pieces_) + jitter(rng) / 10.0f) * 2.0f *
                        std::numbers::pi_v<float>;
        const float v = speed(rng) * unit;
        // Thrown out and a little upwards (y grows downwards).
        velocity_.push_back({std::cos(a) * v, std::sin(a) * v - 1.2f * unit});
    }
    elapsed_ = 0.0f;
    playing_ = true;
}

void WinBoxBurst::Update(float deltaTime) {
    if (!playing_) return;
    elapsed_ += deltaTime;
    if (elapsed_ >= Life) {
        playing_ = false;
        Clear();
        return;
    }
    const float unit = std::max(LocalRect().w, LocalRect().h);
    const float fade = 1.0f - elapsed_ / Life;
    // Counts live pieces only, which keeps the index in step with velocity_ when destroyed pieces
    // still precede the new ones.
    size_t i = 0;
    for (const auto& child : Children()) {
        if (child->IsDestroyed()) continue;  // pieces of an earlier play, gone at the end of the frame
        if (i >= velocity_.size()) break;
        // A piece thrown straight up starts at 2.8 to 4.0 units per second, so it turns downwards
        // after about 0.7 to 1 second.
        velocity_[i].y += 4.0f * unit * deltaTime;  // gravity
        child->SetPosition(child->Position() + velocity_[i] * deltaTime);
        // One full turn per second, with neighbouring pieces spinning in opposite directions.
        child->SetRotation(child->Rotation() + 360.0f * deltaTime * ((i % 2) ? 1.0f : -1.0f));
        child->SetAlpha(fade);
        ++i;
    }
}

}  // namespace pellino::gameui
