#pragma once
// LoaderDialogController: the blocking loader with a text ("Connecting", "Loading Game",
// ... or no text at all). Outside the splash scene the application logo is hidden.
// The spinner ("ImgSpinner", optional) turns while the loader is shown.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Image;
class Text;
}

namespace pellino::app {

class LoaderDialogController : public engine::Node {
public:
    explicit LoaderDialogController(std::string name = "LoaderDialog");
    std::string_view TypeName() const override { return "LoaderDialogController"; }

    void Show(const std::string& LoadingMessage);
    void Hide();

    engine::Text& LoadingText() const { return *TxtLoading; }
    engine::Image& AppLogo() const { return *ImgAppLogo; }

    void Update(float deltaTime) override;
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Text* TxtLoading = nullptr;
    engine::Text* TxtLoadingDot = nullptr;
    engine::Image* ImgAppLogo = nullptr;
    engine::Node* spinner_ = nullptr;
};

}  // namespace pellino::app
