#pragma once
// ExitGameDialogController: "leave the application?" for the device's back key. It moves
// in front of everything when shown; confirm asks the engine to quit, cancel hides it.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Button;
}

namespace pellino::app {

class ExitGameDialogController : public engine::Node {
public:
    explicit ExitGameDialogController(std::string name = "ExitGameDialog");
    std::string_view TypeName() const override { return "ExitGameDialogController"; }

    void InitDialog();
    void Hide();

    engine::Button& ConfirmButton() const { return *BtnConfirm; }
    engine::Button& CancelButton() const { return *BtnCancel; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Button* BtnConfirm = nullptr;
    engine::Button* BtnCancel = nullptr;
};

}  // namespace pellino::app
