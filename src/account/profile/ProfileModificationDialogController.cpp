/*
 * Edits the stored profile: it fills the fields and the picture list, then sends either an edit
 * request or a newly picked picture to the server. InitDialog activates the dialog, which leads to
 * OnEnable for the listeners, countries and fields, and builds the picture list afterwards.
 * Ticking a picture only records its id in image; Save combines that id, the two field texts and
 * the stored profile in BuildRequest. An upload goes its own way through the picker and LoadImage.
 * The dialog never writes the store itself, and it hears the server's answers only while it is
 * active, because hiding removes its subscriptions.
 */
#include "account/profile/ProfileModificationDialogController.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "account/profile/CountryDialogController.h"
#include "account/profile/ImagePickerDialogController.h"
#include "account/profile/ItemDefaultPic.h"
#include "app/ApplicationManager.h"
#include "app/Extensions.h"
#include "app/PreferenceManager.h"
#include "account/profile/DialogBackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/ToggleGroup.h"
#include "net/RpcController.h"
#include "platform/crypto/Crypto.h"

namespace pellino::account {

using namespace engine;
using app::PreferenceManager;
using platform::picker::PictureFile;
using platform::picker::RgbaPicture;

namespace {
// One limit for both steps: it is given to the picker and again to the loading of the chosen file.
constexpr int kPickerMaxSize = 1024;
}

ProfileModificationDialogController::ProfileModificationDialogController(std::string name) : Node(std::move(name)) {}

void ProfileModificationDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "Panel/BtnClose");
    InputFieldUsername = &Bind<InputField>(*this, "InputFieldUsername");
    InputFieldCountry = &Bind<InputField>(*this, "InputFieldCountry");
    BtnEditCountry = &Bind<Button>(*this, "BtnEditCountry");
    ContentDefaultPic = &Bind<Node>(*this, "ContentDefaultPic");
    ItemDefaultPicTemplate = &Bind<ItemDefaultPic>(*this, "ItemDefaultPic");
    BtnSave = &Bind<Button>(*this, "BtnSave");
    BtnUploadPicture = &Bind<Button>(*this, "BtnUploadPicture");
    CountryDialog = &Bind<CountryDialogController>(*this, "CountryDialog");
    ImagePickerDialog = &Bind<ImagePickerDialogController>(*this, "ImagePickerDialog");
    // The template only serves as the source of clones and must not show up as an entry itself;
    // populateList activates each clone.
    ItemDefaultPicTemplate->SetActive(false);
    // Has to follow the binding of ImagePickerDialog, whose pointer is handed over here.
    picker_.SetHost(*this, ImagePickerDialog);
}

std::unique_ptr<Node> ProfileModificationDialogController::CloneSelf() const {
    auto copy = std::make_unique<ProfileModificationDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// The list is built last because populateList stops at once while its container is inactive. As in
// the profile dialog, OnEnable is called by hand only if the dialog was already showing.
void ProfileModificationDialogController::InitDialog() {
    const bool wasShown = ActiveInHierarchy();
    SetActive(true);
    if (wasShown) OnEnable();
    LoadDefaultPicData();
}

void ProfileModificationDialogController::HideDialog() { SetActive(false); }

void ProfileModificationDialogController::LoadDefaultPicData() { populateList(DefaultPicModel::ReadBuiltIn()); }

// The items belong to the node tree and itemList holds plain pointers to them, so the list is
// emptied together with the nodes.
void ProfileModificationDialogController::ClearList() {
    for (auto* item : itemList) item->Destroy();
    itemList.clear();
}

// Rebuilds the list from the template: one clone for each picture, with the stored picture ticked.
// It starts by removing the old items, so a repeated opening does not double them.
void ProfileModificationDialogController::populateList(const std::vector<DefaultPicModel>& list) {
    ClearList();
    auto profile = PreferenceManager::HasInstance() ? PreferenceManager::GetUserProfile() : std::nullopt;
    const std::string stored = profile ? profile->PPic.value_or("") : std::string();
    for (const auto& pic : list) {
        // Checked on each round; if the container is hidden, the rest of the list is left out.
        if (!ContentDefaultPic->ActiveInHierarchy()) break;
        auto copy = ItemDefaultPicTemplate->Clone();
        // The plain pointer is taken before the move. AddChild receives the ownership, but the
        // object stays at the same place, so item remains usable.
        auto* item = dynamic_cast<ItemDefaultPic*>(copy.get());
        if (!item) break;
        ContentDefaultPic->AddChild(std::move(copy));
        item->SetActive(true);
        itemList.push_back(item);
        const std::string id = pic.Id.value_or("");
        Toggle* toggle = item->GetToggle();
        // The profile stores a file name and the list has bare ids, so id "3" is compared as
        // "3.png". Setting the tick silently keeps it from counting as the user's choice: image
        // stays unset until a real tick.
        if (toggle) toggle->SetIsOnWithoutNotify(stored == DefaultPicModel::StoredName(id));
        item->SetData(pic);
        if (!toggle) continue;
        auto self = item->GetHandleAs<ItemDefaultPic>();
        // The group is searched from the container's parent; if there is none, the toggles work
        // without a group.
        if (auto* group = ContentDefaultPic->Parent() ? ContentDefaultPic->Parent()->FindDeepAs<ToggleGroup>("DefaultPicGroup") : nullptr)
            toggle->SetGroup(group);
        // Runs for both ticking and unticking, so an item that loses its tick updates its badge
        // too. The handle guards against an item destroyed by a rebuild.
        toggle->OnValueChanged.AddListener([self](bool) {
            if (self) self->SyncBadge();
        });
        toggle->OnValueChanged.AddListener([this, self, id](bool on) {
            // Unticking changes nothing here: the item that gets ticked updates the whole list,
            // and image keeps the last ticked id.
            if (!on || !self) return;
            for (auto* other : itemList) {
                DefaultPicModel data = other->Data();
                // True for the ticked item alone, so after the loop exactly one entry is marked as
                // selected.
                data.IsSelected = other == self.Get();
                other->SetData(data);
            }
            image = id;
        });
    }
}

void ProfileModificationDialogController::OnEnable() {
    SetAsLastSibling();
    RemoveListeners();
    if (auto* rpc = net::RpcController::TryInstance()) {
        editToken_ = rpc->EventDelegateEditProfile.Subscribe([this](const net::EditProfileResModel& r) { ProfileUpdated(r); });
        picToken_ = rpc->EventDelegateProfilePicUpdated.Subscribe([this](const std::string& url) { ProfilePictureUpdated(url); });
    }
    // Must come before SetUserData, which looks up the country's name in this list.
    dataList = CountryList::ReadBuiltIn();
    SetUserData();
    BtnOff->OnClick.AddListener([this] { HideDialog(); });
    BtnClose->OnClick.AddListener([this] { HideDialog(); });
    BtnEditCountry->OnClick.AddListener([this] { CountryDialog->InitDialog(); });
    BtnSave->OnClick.AddListener([this] {
        // The request has to be built while the fields still hold the user's input, so sending
        // comes first. Hiding does not wait for the answer, which then reaches whoever is still
        // subscribed.
        EditProfile();
        HideDialog();
    });
    BtnUploadPicture->OnClick.AddListener([this] { UploadImage(); });
    backKey_ = DialogBackKey::Add(*this, *BtnClose);
}

void ProfileModificationDialogController::OnDisable() { RemoveListeners(); }

// Called before attaching and on hiding, so null buttons, empty tokens and a backKey_ of 0 are all
// normal here.
void ProfileModificationDialogController::RemoveListeners() {
    for (Button* b : {BtnOff, BtnClose, BtnEditCountry, BtnSave, BtnUploadPicture})
        if (b) b->OnClick.RemoveAllListeners();
    if (auto* rpc = net::RpcController::TryInstance()) {
        if (editToken_) rpc->EventDelegateEditProfile.Unsubscribe(*editToken_);
        if (picToken_) rpc->EventDelegateProfilePicUpdated.Unsubscribe(*picToken_);
    }
    editToken_.reset();
    picToken_.reset();
    DialogBackKey::Remove(backKey_);
}

// Writes the fields without raising their change events. With no stored profile, or a country id
// that is not in dataList, the field concerned becomes empty.
void ProfileModificationDialogController::SetUserData() {
    auto profile = PreferenceManager::HasInstance() ? PreferenceManager::GetUserProfile() : std::nullopt;
    InputFieldUsername->SetTextWithoutNotify(profile ? profile->UName.value_or("") : std::string());
    const CountryModel* country = profile ? CountryList::FindById(dataList, profile->CountryId.value_or("")) : nullptr;
    InputFieldCountry->SetTextWithoutNotify(country ? country->Name.value_or("") : std::string());
}

// Works from its arguments alone and falls back to the profile field by field. The name "  Ana "
// is sent as "Ana", and one of blanks only sends the stored name. A chosen picture "3" is sent as
// "3.png"; nullopt sends the stored picture.
net::EditProfileReqModel ProfileModificationDialogController::BuildRequest(const app::UserProfileModel& profile,
                                                                          const std::string& nameField,
                                                                          const std::string& countryField,
                                                                          const std::vector<CountryModel>& countries,
                                                                          const std::optional<std::string>& chosenPicture) {
    net::EditProfileReqModel request;
    request.UserId = profile.UserId;
    const std::string name = app::Extensions::Trim(nameField);
    request.UName = name.empty() ? profile.UName : app::NullableString(name);
    // A country field that names no single country keeps the stored country.
    const CountryModel* country = CountryList::FindUniqueByName(countries, countryField);
    request.CountryId = country ? country->Id : profile.CountryId;
    request.PPic = chosenPicture ? app::NullableString(DefaultPicModel::StoredName(*chosenPicture)) : profile.PPic;
    return request;
}

void ProfileModificationDialogController::EditProfile() {
    auto profile = PreferenceManager::HasInstance() ? PreferenceManager::GetUserProfile() : std::nullopt;
    // Without a stored profile there is neither a user id to send nor a value to fall back on, so
    // nothing is sent.
    if (!profile) {
        spdlog::warn("ProfileModificationDialogController::EditProfile::no stored profile");
        return;
    }
    auto request = BuildRequest(*profile, InputFieldUsername->GetText(), InputFieldCountry->GetText(), dataList, image);
    if (auto* rpc = net::RpcController::TryInstance()) {
        rpc->EditProfile(request);
    } else {
        spdlog::warn("ProfileModificationDialogController::EditProfile::online play is off");
    }
}

void ProfileModificationDialogController::UploadImage() {
    picker_.pickImage(
        UploadType::PROFILE, [this](UploadType type) { uploadType = type; },
        [this](const std::string& path) {
            std::string error;
            // A file that cannot be loaded ends here with its reason in the log; the dialog stays
            // open and the user can pick again.
            auto picture = PictureFile::Load(path, kPickerMaxSize, error);
            if (!picture) {
                spdlog::warn("Failed to load texture url:file://{} ({})", path, error);
                return;
            }
            LoadImage(picture);
        },
        [](const std::string& reason) { spdlog::warn("reason : {}", reason); }, "Pick Image", "imagePiker", kPickerMaxSize);
}

void ProfileModificationDialogController::LoadImage(const std::optional<RgbaPicture>& picture) {
    if (!picture) {
        spdlog::warn("Failed to load texture url");
        return;
    }
    app::RgbaImage source{picture->width, picture->height, picture->pixels};
    app::RgbaImage scaled = app::ApplicationManager::ScaleTexture(source);
    // The pixels are moved, not copied, so scaled is of no use after this line.
    auto jpeg = PictureFile::EncodeJpeg(RgbaPicture{scaled.width, scaled.height, std::move(scaled.pixels)});
    if (!jpeg) {
        spdlog::warn("ProfileModificationDialogController::LoadImage::the picture could not be encoded");
        return;
    }
    auto profile = PreferenceManager::HasInstance() ? PreferenceManager::GetUserProfile() : std::nullopt;
    net::UploadMediaModel upload;
    // Base64 turns 3 bytes into 4 characters, so a JPEG of 90,000 bytes is sent as 120,000
    // characters.
    upload.ProfilePic = platform::Crypto::Base64Encode(*jpeg);
    upload.UserId = profile ? profile->UserId : app::NullableString();
    if (auto* rpc = net::RpcController::TryInstance()) {
        // The dialog stays open after sending; ProfilePictureUpdated closes it when the new
        // picture is announced.
        rpc->UploadMediaApi(upload);
    } else {
        spdlog::warn("ProfileModificationDialogController::LoadImage::online play is off");
    }
}

// Reached only for an answer that comes while the editor is open, as the Save button has already
// hidden it otherwise.
void ProfileModificationDialogController::ProfileUpdated(const net::EditProfileResModel&) {
    SetUserData();
    HideDialog();
}

void ProfileModificationDialogController::ProfilePictureUpdated(const std::string&) { HideDialog(); }

}  // namespace pellino::account
