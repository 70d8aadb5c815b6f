// The audio manager over the recording device: switches and the music's own rules.
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "app/PreferenceManager.h"
#include "app/audio/AudioManager.h"
#include "platform/crypto/SecretBox.h"
#include "platform/prefs/KeyValueStore.h"

namespace pellino::testing {
namespace {

using app::AUDIO;
using engine::AudioLogEntry;

// Runs an AudioManager against the harness's audio backend, which logs requests, so a test proves
// what was heard by counting log entries of one kind. Make builds the manager with switches that
// read the sound and music fields, and a test flips those between calls. The stored-switch test
// builds its own manager instead, without switches, and steers it through PreferenceManager. The
// manager is a member here while the harness sits in the base class, so it is destroyed before the
// backend it was given.
class AudioManagerTest : public DialogFixture {
protected:
    void Make() {
        // Both lambdas capture the fixture and read the field when called, so a test can flip a
        // switch without building a new manager.
        audio = std::make_unique<app::AudioManager>(h->Backend().Audio(), h->Res(),
                                                    app::AudioManager::Switches{[this] { return sound; }, [this] { return music; }});
        // Cleared after construction, so counts start at zero whatever the setup or the
        // constructor logged.
        h->Backend().ClearAudioLog();
    }
    int Count(AudioLogEntry::Kind kind) const {
        int n = 0;
        for (const auto& e : h->Backend().AudioLog()) n += e.kind == kind;
        return n;
    }
    bool sound = true;
    bool music = true;
    std::unique_ptr<app::AudioManager> audio;
};

TEST_F(AudioManagerTest, EffectsFollowTheSoundSwitchAndMusicIsNoEffect) {
    Make();
    audio->Play(AUDIO::DICE_ROLL);
    // An assertion that stops the test, because back() on an empty log would be undefined.
    ASSERT_EQ(Count(AudioLogEntry::Kind::Play), 1);
    EXPECT_NE(h->Backend().AudioLog().back().file.find("dice_roll.wav"), std::string::npos);
    // Neither the music id nor a value outside the known sounds may add an entry: the count stays
    // at 1.
    audio->Play(AUDIO::BG_MUSIC);
    audio->Play(static_cast<AUDIO>(99));
    EXPECT_EQ(Count(AudioLogEntry::Kind::Play), 1);
    sound = false;
    audio->Play(AUDIO::DICE_ROLL);
    EXPECT_EQ(Count(AudioLogEntry::Kind::Play), 1);
}

// The stored switches: read once and kept, yet a change is heard at the very
// next sound, and a fresh preference store is never answered from the old one.
TEST_F(AudioManagerTest, StoredSoundSwitchTakesEffectAtTheNextSound) {
    // One box serves both stores, so the second differs from the first in content and not in key.
    auto box = std::shared_ptr<const platform::SecretBox>(platform::SecretBox::FromKey(platform::Bytes(32, 7)));
    auto store = platform::KeyValueStore::OpenInMemory(box);
    ASSERT_TRUE(store);
    auto prefs = std::make_unique<app::PreferenceManager>(*store);
    audio = std::make_unique<app::AudioManager>(h->Backend().Audio(), h->Res());
    h->Backend().ClearAudioLog();
    app::PreferenceManager::SetAudioStatus(app::EnableStatus::ENABLE);
    audio->Play(AUDIO::TURN);
    app::PreferenceManager::SetAudioStatus(app::EnableStatus::DISABLE);
    audio->Play(AUDIO::TURN);
    EXPECT_EQ(Count(AudioLogEntry::Kind::Play), 1);
    app::PreferenceManager::SetAudioStatus(app::EnableStatus::ENABLE);
    audio->Play(AUDIO::TURN);
    EXPECT_EQ(Count(AudioLogEntry::Kind::Play), 2);

    app::PreferenceManager::SetAudioStatus(app::EnableStatus::DISABLE);
    audio->Play(AUDIO::TURN);  // cached: off
    // The old preference manager is gone before the next is built, so the static calls below have
    // a single instance to answer from.
    prefs.reset();
    auto fresh = platform::KeyValueStore::OpenInMemory(box);
    auto prefs2 = std::make_unique<app::PreferenceManager>(*fresh);
    audio->Play(AUDIO::TURN);  // nothing stored in the new store
    const int afterFresh = Count(AudioLogEntry::Kind::Play);
    // The default of an empty store is left open: the count is 3 if it means on and 2 if off. Had
    // the cached "off" survived while the default is on, the left side would be false and the
    // right side true.
    EXPECT_EQ(afterFresh == 3, app::PreferenceManager::GetAudioStatus());
    app::PreferenceManager::SetAudioStatus(app::EnableStatus::ENABLE);
    audio->Play(AUDIO::TURN);
    EXPECT_EQ(Count(AudioLogEntry::Kind::Play), afterFresh + 1);
    // The manager is a member and would outlive the local stores and preferences, so it is dropped
    // while they still exist.
    audio.reset();
}

TEST_F(AudioManagerTest, MusicCallsAreIgnoredWhileMusicIsOff) {
    Make();
    audio->PlayBgMusic();
    audio->PlayBgMusic();
    ASSERT_EQ(Count(AudioLogEntry::Kind::Play), 1) << "one music loop";
    EXPECT_TRUE(h->Backend().AudioLog().back().loop);
    music = false;
    audio->StopBgMusic();
    EXPECT_TRUE(audio->IsBgMusicPlaying()) << "left playing: stop before switching off";
    music = true;
    audio->StopBgMusic();
    EXPECT_FALSE(audio->IsBgMusicPlaying());
    // The one Stop entry comes from the second StopBgMusic; the call made with music off logged
    // nothing.
    EXPECT_EQ(Count(AudioLogEntry::Kind::Stop), 1);
}

TEST_F(AudioManagerTest, ASecondManagerStaysSilent) {
    Make();
    app::AudioManager second(h->Backend().Audio(), h->Res());
    // Building a second manager must not take over the instance slot from the first.
    EXPECT_EQ(app::AudioManager::TryInstance(), audio.get());
    second.Play(AUDIO::TURN);
    EXPECT_EQ(Count(AudioLogEntry::Kind::Play), 0);
}

}  // namespace
}  // namespace pellino::testing
