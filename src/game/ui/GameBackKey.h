#pragma once
// GameBackKey: what the device's back key (Escape) does on the game screen.
//
// The back key belongs to the game there (the exit dialog is for the other scenes).
// A press closes the topmost open dialog, the menu included, the way its own close
// button does (close, cancel or the single action button); while a loader blocks the
// screen it does nothing. With no dialog open it opens the in-game menu through the
// menu button, once that button is offered (from the first turn on).
#include <string_view>

#include "engine/Engine.h"
#include "engine/Node.h"

namespace pellino::gameui {

class GameBackKey : public engine::Node {
public:
    explicit GameBackKey(std::string name = "GameBackKey");
    ~GameBackKey() override;
    std::string_view TypeName() const override { return "GameBackKey"; }

    // One press of the back key; true when the key was used (always on this screen).
    bool OnBackKey();

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Unlisten();
    engine::Engine::ListenerId listener_ = 0;
};

}  // namespace pellino::gameui
