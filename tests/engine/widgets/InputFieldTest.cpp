/*
 * Drives an InputField directly with text and key events, without a scene, and compares its text,
 * its Text and Placeholder children and the events it raises. The fixture records value changes,
 * ended edits and submits in three lists, so tests can check how often each was reported as well
 * as with what text. Typing only counts while the field has focus, so most tests tap or activate
 * it first.
 */
#include "engine/widgets/InputField.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "WidgetTestUtil.h"
#include "engine/Engine.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Text.h"

namespace pellino::engine {
namespace {

// Builds a key press as the scene would hand it over; fields of the event not set here keep their
// defaults.
InputEvent KeyEvent(Key k, bool shift = false) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.key = k;
    e.shift = shift;
    return e;
}

class InputFieldTest : public ::testing::Test {
protected:
    Engine engine;
    Node root{"Root"};
    InputField* field = nullptr;
    Text* text = nullptr;
    Node* placeholder = nullptr;
    std::vector<std::string> changed, ended, submitted;

    void SetUp() override {
        field = &root.Add<InputField>("InputFieldPin");
        text = &field->Add<Text>("Text");
        placeholder = &field->Add<Text>("Placeholder", "Enter PIN");
        // The children are added before this call, so the field can pick them up. The listeners
        // follow after it, so the lists hold only what a test itself causes.
        field->OnLayoutLoaded(nlohmann::json::object());
        field->OnValueChanged.AddListener([this](const std::string& s) { changed.push_back(s); });
        field->OnEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });
        field->OnSubmit.AddListener([this](const std::string& s) { submitted.push_back(s); });
    }
};

TEST_F(InputFieldTest, TypingNeedsFocusAndShowsInTheTextChild) {
    field->OnTextInput("12");
    EXPECT_EQ(field->GetText(), "");
    test::Tap(*field);
    EXPECT_TRUE(field->IsFocused());
    field->OnTextInput("12");
    field->OnTextInput("3");
    EXPECT_EQ(field->GetText(), "123");
    EXPECT_EQ(text->GetText(), "123");
    EXPECT_FALSE(placeholder->ActiveSelf());
    EXPECT_EQ(changed, (std::vector<std::string>{"12", "123"}));
    field->OnKeyDown(KeyEvent(Key::Backspace));
    field->OnKeyDown(KeyEvent(Key::Backspace));
    field->OnKeyDown(KeyEvent(Key::Backspace));
    EXPECT_TRUE(placeholder->ActiveSelf());
    EXPECT_EQ(changed.back(), "");
    // Backspace on an empty field changes nothing and reports nothing.
    field->OnKeyDown(KeyEvent(Key::Backspace));
    // Two typed pieces and three effective backspaces make five events; the fourth backspace adds
    // none.
    EXPECT_EQ(changed.size(), 5u);
}

TEST_F(InputFieldTest, PinFieldMasksLimitsAndTurnsOffRichText) {
    field->ReadProperties(nlohmann::json{{"contentType", "Pin"}, {"characterLimit", 4}});
    field->ActivateInputField();
    // The pin type drops the three characters of the tag, leaving 12345, and the limit of 4 cuts
    // that to 1234. GetText returns the real digits, while the Text child shows one bullet for
    // each.
    field->OnTextInput("<b>12345");
    EXPECT_EQ(field->GetText(), "1234");
    EXPECT_EQ(text->GetText(), "••••");
    EXPECT_FALSE(text->RichText());
}

TEST_F(InputFieldTest, TypedTagsShowLiterallyInAStandardField) {
    field->ActivateInputField();
    field->OnTextInput("<color=#ff0000>x");
    EXPECT_EQ(text->GetText(), "<color=#ff0000>x");
    EXPECT_FALSE(text->RichText());
}

TEST_F(InputFieldTest, EnterSubmitsAndEndsTheEdit) {
    field->ActivateInputField();
    field->OnTextInput("98765");
    EXPECT_TRUE(field->OnKeyDown(KeyEvent(Key::Enter)));
    EXPECT_EQ(submitted, std::vector<std::string>{"98765"});
    // Enter raises both events with the same text, whereas a plain loss of focus, tested below,
    // raises only the end of the edit.
    EXPECT_EQ(ended, std::vector<std::string>{"98765"});
    EXPECT_FALSE(field->IsFocused());
    field->OnTextInput("0");
    EXPECT_EQ(field->GetText(), "98765");
}

TEST_F(InputFieldTest, LosingFocusEndsTheEditOnce) {
    field->ActivateInputField();
    field->OnTextInput("ab");
    field->OnFocusLost();
    field->OnFocusLost();
    EXPECT_EQ(ended, std::vector<std::string>{"ab"});
    EXPECT_TRUE(submitted.empty());
}

TEST_F(InputFieldTest, KeysOtherThanEditingOnesAreLeftToTheScene) {
    field->ActivateInputField();
    EXPECT_FALSE(field->OnKeyDown(KeyEvent(Key::Escape)));
    EXPECT_FALSE(field->OnKeyDown(KeyEvent(Key::Tab)));
    EXPECT_TRUE(field->OnKeyDown(KeyEvent(Key::Left)));
}

TEST_F(InputFieldTest, ReadOnlyMovesTheCaretButKeepsTheText) {
    field->SetText("abc");
    // SetText has just reported "abc", so the list is emptied to leave only what the read-only
    // field might report.
    changed.clear();
    field->SetReadOnly(true);
    EXPECT_FALSE(field->WantsTextInput());
    field->ActivateInputField();
    field->OnTextInput("x");
    field->OnKeyDown(KeyEvent(Key::Backspace));
    // Home moves the caret to the front, so Delete has a character ahead of it that it could
    // remove. Without this step it would stand at the end and the check would prove nothing.
    field->OnKeyDown(KeyEvent(Key::Home));
    field->OnKeyDown(KeyEvent(Key::Delete));
    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_EQ(field->CaretPosition(), 0);
    EXPECT_TRUE(changed.empty());
}

TEST_F(InputFieldTest, NotInteractableRefusesFocusAndGreyingOutEndsAnEdit) {
    field->SetInteractable(false);
    test::Tap(*field);
    EXPECT_FALSE(field->IsFocused());

    field->SetInteractable(true);
    auto& dialog = root.Add<FadeGroup>("Dialog");
    auto& inner = dialog.Add<InputField>("Inner");
    std::vector<std::string> innerEnded;
    inner.OnEndEdit.AddListener([&](const std::string& s) { innerEnded.push_back(s); });
    inner.ActivateInputField();
    EXPECT_TRUE(inner.IsFocused());
    // The field's own flag is untouched; switching off the group above it is enough to end the
    // edit, at the latest during the next tree update. The end is reported once even though
    // nothing was typed.
    dialog.SetGroupInteractable(false);
    root.UpdateTree(0.016f);
    EXPECT_FALSE(inner.IsFocused());
    EXPECT_EQ(innerEnded.size(), 1u);
}

TEST_F(InputFieldTest, SetTextFromCodeNotifiesOnlyOnChange) {
    field->SetText("5");
    field->SetText("5");
    // The silent setter still refreshes the Text child, so the shown text and the stored one stay
    // in step; only the event is missing.
    field->SetTextWithoutNotify("6");
    EXPECT_EQ(changed, std::vector<std::string>{"5"});
    EXPECT_EQ(text->GetText(), "6");
    field->SetText("");
    EXPECT_TRUE(placeholder->ActiveSelf());
}

TEST_F(InputFieldTest, SwitchingToANumberTypeFiltersTheText) {
    field->SetText("a1b2");
    // Changing the type applies its rules to the text already present, and the listeners hear of
    // the shortened text.
    field->SetContentType(ContentType::IntegerNumber);
    EXPECT_EQ(field->GetText(), "12");
    EXPECT_EQ(changed.back(), "12");
}

TEST_F(InputFieldTest, CloneKeepsSettingsAndTextNotListeners) {
    field->ReadProperties(nlohmann::json{{"contentType", "EmailAddress"}, {"characterLimit", 30}, {"text", "a@b.in"}});
    auto copy = field->Clone();
    auto* f = dynamic_cast<InputField*>(copy.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetContentType(), ContentType::EmailAddress);
    EXPECT_EQ(f->CharacterLimit(), 30);
    EXPECT_EQ(f->GetText(), "a@b.in");
    EXPECT_FALSE(f->IsFocused());
    ASSERT_NE(f->TextComponent(), nullptr);
    // The copy must have found its own Text child; if it still pointed at the original's, typing
    // in one field would show in the other.
    EXPECT_NE(f->TextComponent(), text);
    f->SetText("x@y");
    EXPECT_EQ(f->TextComponent()->GetText(), "x@y");
    // Still empty after both ReadProperties and the SetText on the copy, so loading is silent and
    // the listeners stayed with the original.
    EXPECT_TRUE(changed.empty());
}

}  // namespace
}  // namespace pellino::engine
