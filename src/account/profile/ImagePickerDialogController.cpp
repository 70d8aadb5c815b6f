/*
 * Shows the pictures of a folder in a dialog and hands the path of the pressed one to a callback.
 * InitDialog needs the widgets bound by OnLayoutLoaded; it fills files_, and the scroll list then
 * has BindRow fill rows by their index in that list. BindRow takes thumbnails from the previews_
 * cache and wires a press to Pick, which hides the dialog before calling back. OnDisable drops the
 * previews, the back key and the button listeners.
 */
#include "account/profile/ImagePickerDialogController.h"

#include <filesystem>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/Renderer.h"
#include "engine/resources/Sprite.h"
#include "account/profile/DialogBackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/Text.h"
#include "platform/picker/PictureFile.h"
#include "platform/picker/PictureFolder.h"

namespace pellino::account {

using namespace engine;
using platform::picker::PictureFile;
using platform::picker::PictureFolder;

namespace {
constexpr int kPreviewSide = 160;
constexpr std::size_t kMaxPreviews = 64;
}  // namespace

ImagePickerDialogController::ImagePickerDialogController(std::string name) : Node(std::move(name)) {}

void ImagePickerDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "Panel/BtnClose");
    TxtTitle = &Bind<Text>(*this, "Panel/TitleBar/TxtTitle");
    TxtFolder = &Bind<Text>(*this, "TxtFolder");
    TxtNoPictures = &Bind<Text>(*this, "TxtNoPictures");
    ContentPictures = &Bind<ScrollList>(*this, "ContentPictures");
    ItemPicture = &Bind<Node>(*this, "ItemPicture");
    ContentPictures->SetRowTemplate(ItemPicture);
}

// Widget pointers, files and callback are not copied here: the pointers lead into this dialog's
// own children.
std::unique_ptr<Node> ImagePickerDialogController::CloneSelf() const {
    auto copy = std::make_unique<ImagePickerDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ImagePickerDialogController::InitDialog(const std::string& title, std::function<void(const std::string&)> onPicked) {
    onPicked_ = std::move(onPicked);
    SetActive(true);
    SetAsLastSibling();
    TxtTitle->SetText(title);
    // A set Folder replaces the lookup entirely: if it returns nothing, PictureFolder::Locate is
    // not tried.
    const auto folder = Folder ? Folder() : PictureFolder::Locate();
    files_ = folder ? PictureFolder::List(*folder) : std::vector<std::string>{};
    TxtFolder->SetText(folder ? *folder : std::string("No pictures folder"));
    TxtNoPictures->SetActive(files_.empty());
    TxtNoPictures->SetText(folder ? "No PNG or JPEG pictures in this folder" : "No pictures folder");
    ContentPictures->SetDataSource(static_cast<int>(files_.size()), [this](Node& row, int index) { BindRow(row, index); });
    ContentPictures->ScrollToTop();
    // InitDialog may run again while the dialog is still shown, with no OnDisable in between, so
    // the old listeners and the old back key go first.
    BtnOff->OnClick.RemoveAllListeners();
    BtnClose->OnClick.RemoveAllListeners();
    BtnOff->OnClick.AddListener([this] { HideDialog(); });
    BtnClose->OnClick.AddListener([this] { HideDialog(); });
    DialogBackKey::Remove(backKey_);
    backKey_ = DialogBackKey::Add(*this, *BtnClose);
}

void ImagePickerDialogController::HideDialog() { SetActive(false); }

void ImagePickerDialogController::OnDisable() {
    previews_.clear();
    DialogBackKey::Remove(backKey_);
    // The buttons are null until OnLayoutLoaded has run.
    if (BtnOff) BtnOff->OnClick.RemoveAllListeners();
    if (BtnClose) BtnClose->OnClick.RemoveAllListeners();
}

std::shared_ptr<Sprite> ImagePickerDialogController::Preview(const std::string& path) {
    if (auto it = previews_.find(path); it != previews_.end()) return it->second;
    std::string error;
    std::shared_ptr<Sprite> sprite;
    if (auto picture = PictureFile::Load(path, kPreviewSide, error)) {
        PixelImage pixels{picture->width, picture->height, std::move(picture->pixels)};
        sprite = Sprite::FromPixels("picker-preview", std::move(pixels));
    }
    // A full cache is emptied as a whole: with 64 entries held, the next new path clears them and
    // becomes the only one. A failed load is stored as a null sprite, so the file is not read
    // again at each bind.
    if (previews_.size() >= kMaxPreviews) previews_.clear();
    previews_[path] = sprite;
    return sprite;
}

void ImagePickerDialogController::BindRow(Node& row, int index) {
    if (index < 0 || index >= static_cast<int>(files_.size())) return;
    row.SetActive(true);
    const std::string& path = files_[static_cast<std::size_t>(index)];
    const std::filesystem::path p(path);
    if (auto* name = row.FindDeepAs<Text>("TxtFileName")) name->SetText(p.filename().string());
    if (auto* where = row.FindDeepAs<Text>("TxtFilePlace")) where->SetText(p.parent_path().string());
    if (auto* thumb = row.FindDeepAs<Image>("ImgThumb")) {
        if (auto sprite = Preview(path)) {
            thumb->SetSprite(sprite);
        } else {
            thumb->SetSprite(std::string_view("icon_camera"));
        }
    }
    if (auto* button = row.FindDeepAs<Button>("BtnRow")) {
        // A row can be bound again for another index, and a leftover listener would pick the
        // earlier file too.
        button->OnClick.RemoveAllListeners();
        button->OnClick.AddListener([this, index] { Pick(index); });
    }
}

void ImagePickerDialogController::Pick(int index) {
    if (index < 0 || index >= static_cast<int>(files_.size())) return;
    // The path is copied and the callback moved out first, since the callback may open this dialog
    // again, which replaces files_ and onPicked_.
    const std::string path = files_[static_cast<std::size_t>(index)];
    auto onPicked = std::move(onPicked_);
    onPicked_ = nullptr;
    HideDialog();
    if (onPicked) onPicked(path);
}

}  // namespace pellino::account
