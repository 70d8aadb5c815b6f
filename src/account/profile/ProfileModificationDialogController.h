#pragma once
// ProfileModificationDialogController: the profile editor.
//
// Shows the built-in pictures (the one the profile uses ticked), the name and the country of
// the stored profile. Save sends "editprofile" with the trimmed name (the stored one when the
// field is empty), the country named in the country field (the stored one when the text names
// no single country) and the ticked picture (stored as its id + ".png"; the stored picture when
// none was ticked), and closes at once. Upload opens the image picker; the picture is fitted
// into 1024 pixels, scaled to 480 pixels high, encoded as JPEG and uploaded as Base64. The
// ticked picture survives closing the editor until the scene ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "account/profile/CountryModel.h"
#include "account/profile/DefaultPicModel.h"
#include "account/profile/ImagePicker.h"
#include "app/Event.h"
#include "app/models/UserProfileModel.h"
#include "engine/Node.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class InputField;
class Toggle;
}  // namespace pellino::engine

namespace pellino::account {

class CountryDialogController;
class ImagePickerDialogController;
class ItemDefaultPic;

class ProfileModificationDialogController : public engine::Node {
public:
    explicit ProfileModificationDialogController(std::string name = "ProfileModificationDialog");
    std::string_view TypeName() const override { return "ProfileModificationDialogController"; }

    void InitDialog();
    void HideDialog();
    void LoadDefaultPicData();
    void populateList(const std::vector<DefaultPicModel>& list);
    void ClearList();
    void SetUserData();
    void EditProfile();
    void UploadImage();
    // The picked picture: scaled to 480 pixels high, JPEG, uploaded; nothing is sent for none.
    void LoadImage(const std::optional<platform::picker::RgbaPicture>& picture);
    void ProfileUpdated(const net::EditProfileResModel& data);
    void ProfilePictureUpdated(const std::string& url);

    // The request Save sends for this profile, field texts and ticked picture.
    static net::EditProfileReqModel BuildRequest(const app::UserProfileModel& profile, const std::string& nameField,
                                                 const std::string& countryField,
                                                 const std::vector<CountryModel>& countries,
                                                 const std::optional<std::string>& chosenPicture);

    const std::vector<ItemDefaultPic*>& Items() const { return itemList; }
    const std::optional<std::string>& ChosenPicture() const { return image; }
    CountryDialogController& Countries() const { return *CountryDialog; }
    ImagePicker& Picker() { return picker_; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void RemoveListeners();

    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::InputField* InputFieldUsername = nullptr;
    engine::InputField* InputFieldCountry = nullptr;
    engine::Button* BtnEditCountry = nullptr;
    engine::Node* ContentDefaultPic = nullptr;
    ItemDefaultPic* ItemDefaultPicTemplate = nullptr;
    engine::Button* BtnSave = nullptr;
    engine::Button* BtnUploadPicture = nullptr;
    CountryDialogController* CountryDialog = nullptr;
    ImagePickerDialogController* ImagePickerDialog = nullptr;

    std::vector<CountryModel> dataList;
    std::optional<std::string> image;
    UploadType uploadType = UploadType::PROFILE;
    std::vector<ItemDefaultPic*> itemList;
    ImagePicker picker_;
    std::uint64_t backKey_ = 0;  // the back key closes this dialog while shown
    std::optional<app::Event<const net::EditProfileResModel&>::Token> editToken_;
    std::optional<app::Event<const std::string&>::Token> picToken_;
};

}  // namespace pellino::account
