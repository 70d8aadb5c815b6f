#pragma once
// The ten emoji animations a player throws at another seat. Each draws one
// frame of its loop at phase t in [0, 1) as a 128 x 128 SVG on a transparent
// background; frame k of FrameCount is drawn at t = k / FrameCount, so the
// last frame leads back into the first.
#include <string>
#include <vector>

namespace pellino::emojiart {

inline constexpr int FrameCount = 12;

struct Animation {
    std::string Name;  // folder name without "_emoji": like, kiss, ...
    std::string (*Frame)(double t);
};

// In the order of the emoji values: like, kiss, angry, claping, cry, music, smile, oops, smoking, tea.
const std::vector<Animation>& Animations();

}  // namespace pellino::emojiart
