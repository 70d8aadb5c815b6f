#pragma once
// ImagePickerDialogController: the in-app picture chooser of desktops without a file chooser.
// Lists the PNG and JPEG files under the user's pictures folder (with small previews of the
// rows on screen); pressing one closes the chooser and hands its path on. Closing it picks
// nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Button;
class ScrollList;
class Sprite;
class Text;
}  // namespace pellino::engine

namespace pellino::account {

class ImagePickerDialogController : public engine::Node {
public:
    // Where pictures are looked for; empty = the desktop's pictures folder.
    static inline std::function<std::optional<std::string>()> Folder;

    explicit ImagePickerDialogController(std::string name = "ImagePickerDialog");
    std::string_view TypeName() const override { return "ImagePickerDialogController"; }

    void InitDialog(const std::string& title, std::function<void(const std::string& path)> onPicked);
    void HideDialog();
    void Pick(int index);

    const std::vector<std::string>& Files() const { return files_; }
    engine::ScrollList& List() const { return *ContentPictures; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void BindRow(engine::Node& row, int index);
    std::shared_ptr<engine::Sprite> Preview(const std::string& path);

    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Text* TxtTitle = nullptr;
    engine::Text* TxtFolder = nullptr;
    engine::Text* TxtNoPictures = nullptr;
    engine::ScrollList* ContentPictures = nullptr;
    engine::Node* ItemPicture = nullptr;

    std::vector<std::string> files_;
    std::map<std::string, std::shared_ptr<engine::Sprite>> previews_;
    std::function<void(const std::string&)> onPicked_;
    std::uint64_t backKey_ = 0;  // the back key closes this dialog while shown
};

}  // namespace pellino::account
