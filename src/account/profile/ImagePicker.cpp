/*
 * Offers a picture chooser and routes the answer to the callbacks given to pickImage. SetHost
 * comes first: without a host the desktop chooser is skipped, and with no in-app dialog to fall
 * back on a failure is reported. A running desktop chooser is watched by a timer on the host that
 * calls Poll until the state is no longer Running, while the in-app dialog calls back by itself.
 */
#include "account/profile/ImagePicker.h"

#include "account/profile/ImagePickerDialogController.h"
#include "engine/Node.h"
#include "platform/picker/PictureFolder.h"

namespace pellino::account {

using platform::picker::DesktopFileChooser;

namespace {
constexpr const char* kPollName = "ImagePicker.Poll";
}

ImagePicker::~ImagePicker() {
    // The timer's lambda holds a bare this, so it must not outlive the picker.
    if (host_) host_->CancelInvoke(kPollName);
}

void ImagePicker::SetHost(engine::Node& host, ImagePickerDialogController* inApp) {
    host_ = host.GetHandle();
    inApp_ = inApp ? inApp->GetHandleAs<ImagePickerDialogController>() : engine::Handle<ImagePickerDialogController>();
}

void ImagePicker::pickImage(UploadType type, std::function<void(UploadType)> reportType,
                            std::function<void(const std::string&)> onPath, std::function<void(const std::string&)> onFailure,
                            const std::string& title, const std::string&, int) {
    if (reportType) reportType(type);
    onPath_ = std::move(onPath);
    onFailure_ = std::move(onFailure);
    const std::string folder = platform::picker::PictureFolder::Locate().value_or("");
    if (auto program = DesktopPrograms.empty() ? std::nullopt : DesktopFileChooser::Find(DesktopPrograms); program && host_) {
        chooser_ = std::make_unique<DesktopFileChooser>(*program, title, folder);
        if (chooser_->GetState() == DesktopFileChooser::State::Running) {
            // Drops the timer of an earlier pick that is still open, so that only one polls.
            host_->CancelInvoke(kPollName);
            host_->InvokeRepeating(kPollName, 0.05f, 0.1f, [this] { Poll(); });
            return;
        }
        // The desktop's chooser could not start: the in-app one is offered instead.
        chooser_.reset();
    }
    if (!inApp_) {
        if (onFailure_) onFailure_("no picture chooser");
        return;
    }
    // A copy, so the dialog's callback does not depend on this picker still existing.
    auto onPicked = onPath_;
    inApp_->InitDialog(title, [onPicked](const std::string& path) {
        if (onPicked) onPicked(path);
    });
}

void ImagePicker::Poll() {
    if (!chooser_) {
        if (host_) host_->CancelInvoke(kPollName);
        return;
    }
    const auto state = chooser_->Poll();
    if (state == DesktopFileChooser::State::Running) return;
    if (host_) host_->CancelInvoke(kPollName);
    const std::string path = chooser_->Path(), error = chooser_->Error();
    // Path and error are copied out above because the chooser ends here, before the callbacks,
    // which then see DesktopChooserOpen() as false.
    chooser_.reset();
    if (state == DesktopFileChooser::State::Picked && onPath_) onPath_(path);
    if (state == DesktopFileChooser::State::Failed && onFailure_) onFailure_(error);
}

}  // namespace pellino::account
