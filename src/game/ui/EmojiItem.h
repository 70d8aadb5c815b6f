#pragma once
// EmojiItem: one emoji, as a button of the player dialog (its icon is the emoji's first frame) or as
// the flying copy thrown from seat to seat. The frames of an emoji are the sprites
// "Emoji/<name>_emoji/0", "/1", ... up to the first one missing.
//
// Play: after StartDelay the frames are shown in order, FrameSeconds each, Rounds times over; then
// OnComplete runs.
//
// Parts: ImgIcon. Layout property: "emojiType" (the emoji's value, 0..9).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "engine/Tween.h"

namespace pellino::engine {
class Image;
class Sprite;
}  // namespace pellino::engine

namespace pellino::gameui {

class EmojiItem : public engine::Node {
public:
    static constexpr int Count = 10;  // the emoji values 0..9
    static constexpr float StartDelay = 0.05f;
    static constexpr float FrameSeconds = 0.02f;
    static constexpr int Rounds = 3;

    explicit EmojiItem(std::string name = "EmojiItem");
    std::string_view TypeName() const override { return "EmojiItem"; }

    // The folder of an emoji's frames ("Emoji/like_emoji"); empty outside 0..9.
    static std::string Folder(int value);
    // The frame paths of an emoji that exist, in order.
    static std::vector<std::string> FramePaths(int value);

    int Type() const { return type; }
    // Loads the frames of `value` (0..9) and shows the first; any other value keeps the current ones.
    void SetEmojiSprites(int value);
    // Plays the kept frames, then calls OnComplete (at once when there are none).
    void Play(std::function<void()> OnComplete);
    std::size_t FrameCount() const { return sprites.size(); }
    // Seconds Play takes with the kept frames.
    float PlaySeconds() const;
    // The frame on show (its sprite path), empty without one.
    std::string ShownFrame() const;

    void ReadProperties(const nlohmann::json& props);
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void ShowFrame(std::size_t index);
    engine::Image* Icon();

    int type = 0;
    engine::Image* ImgIcon = nullptr;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    engine::Tween play_;
};

}  // namespace pellino::gameui
