/*
 * Loads the numbered frames of one emoji and plays them as a looping flipbook driven by a single
 * float tween. SetEmojiSprites turns the type into a folder, collects its frames and shows the
 * first; Play then steps through them for a set number of rounds and reports completion. A clone
 * takes the loaded frames along and finds its own icon on first use.
 */
#include "game/ui/EmojiItem.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"
#include "engine/resources/Sprite.h"
#include "engine/scene/LayoutJson.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Image.h"

namespace pellino::gameui {

using namespace engine;

namespace {
constexpr std::array<std::string_view, EmojiItem::Count> kNames{"like",  "kiss", "angry", "claping", "cry",
                                                               "music", "smile", "oops", "smoking", "tea"};
}

EmojiItem::EmojiItem(std::string name) : Node(std::move(name)) {}

// An index outside the table gives an empty string, which FramePaths treats as no frames; 0 gives
// "Emoji/like_emoji".
std::string EmojiItem::Folder(int value) {
    if (value < 0 || value >= Count) return {};
    return "Emoji/" + std::string(kNames[static_cast<std::size_t>(value)]) + "_emoji";
}

std::vector<std::string> EmojiItem::FramePaths(int value) {
    std::vector<std::string> out;
    const std::string folder = Folder(value);
    Resources* res = Resources::TryInstance();
    if (folder.empty() || !res) return out;
    // Frames count from 0 without gaps: if 0, 1 and 3 exist, only the first two are listed.
    for (int k = 0;; ++k) {
        std::string path = folder + "/" + std::to_string(k);
        if (!res->HasSprite(path)) break;
        out.push_back(std::move(path));
    }
    return out;
}

void EmojiItem::ReadProperties(const nlohmann::json& props) { layout::Read(props, "emojiType", type); }

void EmojiItem::OnLayoutLoaded(const nlohmann::json&) {
    ImgIcon = &Bind<Image>(*this, "ImgIcon");
    SetEmojiSprites(type);
}

std::unique_ptr<Node> EmojiItem::CloneSelf() const {
    auto copy = std::make_unique<EmojiItem>(Name());
    CopyNodeStateTo(*copy);
    copy->type = type;
    copy->sprites = sprites;
    return copy;
}

Image* EmojiItem::Icon() {
    // A copy finds its own icon (the layout bound only the template's).
    if (!ImgIcon || ImgIcon->IsDestroyed()) ImgIcon = FindDeepAs<Image>("ImgIcon");
    return ImgIcon;
}

void EmojiItem::SetEmojiSprites(int value) {
    // An unknown value keeps the current type and frames, and only the first frame is shown again.
    if (value >= 0 && value < Count) {
        type = value;
        sprites.clear();
        for (const std::string& path : FramePaths(value))
            if (auto sprite = Resources::Instance().GetSprite(path)) sprites.push_back(std::move(sprite));
    }
    ShowFrame(0);
}

void EmojiItem::ShowFrame(std::size_t index) {
    Image* icon = Icon();
    // The bound check also covers Play, whose captured frame count can outlive a change to a
    // shorter set.
    if (!icon || index >= sprites.size()) return;
    icon->SetSprite(sprites[index]);
    // The frames have their own colours (a placeholder icon may be tinted).
    icon->SetColor(engine::Color::White());
}

// Must stay in step with Play: the start delay plus one FrameSeconds for each frame of each round.
float EmojiItem::PlaySeconds() const {
    return StartDelay + static_cast<float>(Rounds) * static_cast<float>(sprites.size()) * FrameSeconds;
}

void EmojiItem::Play(std::function<void()> OnComplete) {
    // Ends a run still in progress, so that two tweens never drive the same icon.
    if (play_.IsActive()) play_.Kill();
    if (sprites.empty()) {
        // Nothing to show: the copy must not stay on the screen.
        if (OnComplete) OnComplete();
        return;
    }
    const float steps = static_cast<float>(Rounds) * static_cast<float>(sprites.size());
    const std::size_t count = sprites.size();
    // One step per frame shown; the step's whole part picks the frame.
    play_ = Tween::Float(0.0f, steps, steps * FrameSeconds,
                         [this, count, steps](float t) {
                             // The tween ends at t == steps, which would wrap round to frame 0.
                             // Capping it half a step lower holds the last frame: 8 frames over 2
                             // rounds make 16 steps, so t = 16 becomes 15.5, step 15 and frame 7.
                             const auto step = static_cast<std::size_t>(std::floor(std::min(t, steps - 0.5f)));
                             ShowFrame(step % count);
                         })
                .Delay(StartDelay)
                .SetTarget(*this)
                .OnComplete(std::move(OnComplete));
}

std::string EmojiItem::ShownFrame() const {
    // Repeats the lookup of Icon() without storing the result, since this method is const.
    Image* icon = ImgIcon && !ImgIcon->IsDestroyed() ? ImgIcon : FindDeepAs<Image>("ImgIcon");
    if (!icon || !icon->GetSprite()) return {};
    return std::string(icon->GetSprite()->Path());
}

}  // namespace pellino::gameui
