// The settings dialog: switches follow and persist the preferences, music order, links.
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "app/PreferenceManager.h"
#include "app/audio/AudioManager.h"
#include "engine/widgets/Toggle.h"
#include "platform/crypto/SecretBox.h"
#include "platform/prefs/KeyValueStore.h"
#include "wallet/settings/SettingsDialogController.h"

namespace pellino::testing {
namespace {

using app::EnableStatus;
using app::PreferenceManager;
using wallet::SettingsDialogController;

class SettingsDialogTest : public DialogFixture {
protected:
    SettingsDialogTest() : DialogFixture([](engine::TypeRegistry& r) { wallet::RegisterSettingsTypes(r); }) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("pellino-settings-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        box = platform::SecretBox::LoadOrCreate((dir / "secret.key").string());
        OpenStore();
    }
    ~SettingsDialogTest() override {
        prefs.reset();
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void OpenStore() {
        prefs.reset();
        store.reset();
        store = platform::KeyValueStore::Open((dir / "prefs.db").string(), box);
        prefs = std::make_unique<PreferenceManager>(*store);
    }
    void SetUp() override {
        DialogFixture::SetUp();
        audio = std::make_unique<app::AudioManager>(h->Backend().Audio(), h->Res());
        dialog = h->Scenes().InstantiateAs<SettingsDialogController>("Settings/SettingsDialog", *h->Scenes().SceneRoot());
        ASSERT_NE(dialog, nullptr);
        dialog->SetHooks({[this](const std::string& link) { opened.push_back(link); }, {}, {}});
    }
    std::vector<engine::Toggle*> Toggles() const {
        return {&dialog->MusicToggle(), &dialog->SoundToggle(), &dialog->VibrationToggle(), &dialog->ChatToggle(),
                &dialog->EmojiToggle()};
    }
    std::vector<bool> Stored() const {
        return {PreferenceManager::GetBgMusicStatus(), PreferenceManager::GetAudioStatus(),
                PreferenceManager::GetVibrationStatus(), PreferenceManager::GetChatStatus(),
                PreferenceManager::GetEmojiStatus()};
    }

    std::filesystem::path dir;
    std::shared_ptr<const platform::SecretBox> box;
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<PreferenceManager> prefs;
    std::unique_ptr<app::AudioManager> audio;
    SettingsDialogController* dialog = nullptr;
    std::vector<std::string> opened;
};

TEST_F(SettingsDialogTest, EachSwitchIsStoredUnderItsOwnKeyAndSurvivesARestart) {
    PreferenceManager::SetDefaultSetting(EnableStatus::ENABLE);
    for (auto s : {&PreferenceManager::SetBgMusicStatus, &PreferenceManager::SetAudioStatus,
                   &PreferenceManager::SetVibrationStatus, &PreferenceManager::SetChatStatus,
                   &PreferenceManager::SetEmojiStatus})
        s(EnableStatus::ENABLE);
    for (size_t i = 0; i < 5; ++i) {
        dialog->InitDialog();
        h->Frame();
        std::vector<bool> expected(5, true);
        for (size_t j = 0; j < i; ++j) expected[j] = false;
        for (size_t j = 0; j < 5; ++j) EXPECT_EQ(Toggles()[j]->IsOn(), expected[j]) << "switch " << j;
        // Turn switch i off; only its own key changes.
        ClickNode(*Toggles()[i]);
        expected[i] = false;
        EXPECT_EQ(Stored(), expected) << "after switch " << i;
        dialog->HideDialog();
    }
    OpenStore();
    EXPECT_EQ(Stored(), std::vector<bool>(5, false)) << "persisted";
    dialog->InitDialog();
    for (auto* t : Toggles()) EXPECT_FALSE(t->IsOn());
}

TEST_F(SettingsDialogTest, MusicStopsBeforeSwitchingOffAndStartsAfterSwitchingOn) {
    PreferenceManager::SetBgMusicStatus(EnableStatus::ENABLE);
    audio->PlayBgMusic();
    ASSERT_TRUE(audio->IsBgMusicPlaying());
    dialog->InitDialog();
    h->Frame();
    ClickNode(dialog->MusicToggle());
    EXPECT_FALSE(audio->IsBgMusicPlaying()) << "stopped while the switch was still on";
    EXPECT_FALSE(PreferenceManager::GetBgMusicStatus());
    ClickNode(dialog->MusicToggle());
    EXPECT_TRUE(PreferenceManager::GetBgMusicStatus());
    EXPECT_TRUE(audio->IsBgMusicPlaying());
}

TEST_F(SettingsDialogTest, HiddenDialogNoLongerWritesAndLinksAreEmptyWithoutAContactRecord) {
    PreferenceManager::SetChatStatus(EnableStatus::ENABLE);
    dialog->InitDialog();
    h->Frame();
    ClickNode(*dialog->FindDeep("BtnPrivacyPolicy"));
    ClickNode(*dialog->FindDeep("BtnContactUs"));
    EXPECT_EQ(opened, (std::vector<std::string>{"", ""}));
    ClickNode(*dialog->FindDeep("BtnClose"));
    EXPECT_FALSE(dialog->ActiveSelf());
    dialog->ChatToggle().SetIsOn(false);
    EXPECT_TRUE(PreferenceManager::GetChatStatus()) << "listeners removed on hide";
}

}  // namespace
}  // namespace pellino::testing
