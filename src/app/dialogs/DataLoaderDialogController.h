#pragma once
// DataLoaderDialogController: the small loader without text that the server calls show
// while a request is out. Hiding it when it is not shown does nothing.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::app {

class DataLoaderDialogController : public engine::Node {
public:
    explicit DataLoaderDialogController(std::string name = "DataLoaderDialog");
    std::string_view TypeName() const override { return "DataLoaderDialogController"; }

    void Show();
    void Hide();

    void Update(float deltaTime) override;
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Node* spinner_ = nullptr;
};

}  // namespace pellino::app
