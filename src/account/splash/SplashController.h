#pragma once
// The splash scene's controller. On its first frame it writes the version
// text ("Version " + the application version). The start-up sequence that
// follows (maintenance and update check, connection, remembered login) hooks
// in at OnFirstFrame.
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Text;
}

namespace pellino::account {

class SplashController : public engine::Node {
public:
    std::string_view TypeName() const override { return "SplashController"; }
    static SplashController* Instance() { return instance_; }

    // Called once on the first frame after the version text is set; games
    // started from the command line use it to go straight on.
    static void SetOnFirstFrame(std::function<void()> fn) { onFirstFrame_ = std::move(fn); }

    void OnLayoutLoaded(const nlohmann::json& props);

    static constexpr float kDotStagger = 0.25f;
    static constexpr float kDotCycle = 2.25f;

protected:
    void Start() override;
    void OnEnable() override { instance_ = this; }
    void OnDisable() override {
        if (instance_ == this) instance_ = nullptr;
    }

private:
    engine::Text* txtAppVersion_ = nullptr;
    static inline SplashController* instance_ = nullptr;
    static inline std::function<void()> onFirstFrame_;
};

}  // namespace pellino::account
