#pragma once
// ImagePicker: picks a picture for an upload. Where the desktop has a file chooser (zenity or
// kdialog, when DesktopPrograms names them and a display is there) that one is used; otherwise
// the in-app chooser lists the pictures under the user's pictures folder. Answers come back on
// the update thread: the chosen file's path, or a failure reason. A cancelled choice answers
// nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "platform/picker/DesktopFileChooser.h"
#include "platform/picker/PictureFile.h"

namespace pellino::engine {
class Node;
}

namespace pellino::account {

class ImagePickerDialogController;

// What a picked picture is for.
enum class UploadType { PAN_CARD = 0, ADHAAR_CARD_FRONT = 1, ADHAAR_CARD_BACK = 2, PROFILE = 3 };

class ImagePicker {
public:
    // The desktop choosers to try; empty (the default, and in headless runs) = the in-app chooser.
    static inline std::vector<platform::picker::DesktopFileChooser::Program> DesktopPrograms;

    ImagePicker() = default;
    ~ImagePicker();
    ImagePicker(const ImagePicker&) = delete;
    ImagePicker& operator=(const ImagePicker&) = delete;

    // host: the screen whose timer polls the desktop chooser; inApp: the in-app chooser.
    void SetHost(engine::Node& host, ImagePickerDialogController* inApp);

    // Calls reportType with the type first, then opens a chooser. A path goes to onPath, a
    // reason to onFailure.
    void pickImage(UploadType type, std::function<void(UploadType)> reportType, std::function<void(const std::string&)> onPath,
                   std::function<void(const std::string&)> onFailure, const std::string& title,
                   const std::string& outputFileName, int maxSize);
    bool DesktopChooserOpen() const { return chooser_ != nullptr; }

private:
    void Poll();

    engine::NodeHandle host_;
    engine::Handle<ImagePickerDialogController> inApp_;
    std::unique_ptr<platform::picker::DesktopFileChooser> chooser_;
    std::function<void(const std::string&)> onPath_;
    std::function<void(const std::string&)> onFailure_;
};

}  // namespace pellino::account
