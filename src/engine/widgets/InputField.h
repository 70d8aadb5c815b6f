#pragma once
// InputField: a one-line text entry. A press on it takes the keyboard focus
// (the scene manager routes keys and text input to the focused node) and
// puts the caret at the nearest gap; while focused, the caret blinks and the
// keys edit: Left/Right (with Shift to select), Home/End, Backspace, Delete,
// Ctrl+A selects all, Ctrl+C / Ctrl+X copy / cut the selection to the
// clipboard (never from Password or Pin fields), Ctrl+V pastes (through the
// content type's rules and the limit; line breaks are dropped). Enter
// submits: OnSubmit runs, the edit ends, and the default button is pressed
// when the field or a node containing it names one ("submit"). Leaving the
// field (focus elsewhere, or Enter) ends the edit.
//
// The shown text goes to a Text descendant (TextComponentPath, "Text" by
// default; rich text is switched off there, so typed tags show as typed),
// masked for Password and Pin; the placeholder descendant ("Placeholder")
// shows while the text is empty. Read-only fields move the caret but never
// change. See TextEditBuffer for the content types.
//
// Events: OnValueChanged(text) after every change by the user or SetText;
// OnEndEdit(text) when an edit ends; OnSubmit(text) on Enter.
//
// Layout properties: "text", "contentType" (Standard | IntegerNumber |
// DecimalNumber | Alphanumeric | EmailAddress | Password | Pin),
// "characterLimit", "readOnly", "textComponent", "placeholder",
// "caretColor", "selectionColor", "caretWidth", "caretBlinkRate",
// "maskCharacter", plus Selectable's. "submit" (the name of the button that
// Enter presses) is a member every node may carry; see Node::SubmitButton.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/InputHandlers.h"
#include "engine/widgets/Listeners.h"
#include "engine/widgets/Selectable.h"
#include "engine/widgets/TextEditBuffer.h"

namespace pellino::engine {

class Button;
class Text;

class InputField : public Selectable, public Focusable {
public:
    explicit InputField(std::string name = {});
    std::string_view TypeName() const override { return "InputField"; }

    Listeners<const std::string&> OnValueChanged;
    Listeners<const std::string&> OnEndEdit;
    Listeners<const std::string&> OnSubmit;

    std::string GetText() const { return buffer_.Text(); }
    // Filtered by the content type and cut to the limit; fires OnValueChanged
    // when the text changed.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);

    ContentType GetContentType() const { return buffer_.GetContentType(); }
    void SetContentType(ContentType t);
    int CharacterLimit() const { return buffer_.CharacterLimit(); }
    void SetCharacterLimit(int limit);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    char32_t MaskCharacter() const { return mask_; }
    void SetMaskCharacter(char32_t c);

    const TextEditBuffer& Buffer() const { return buffer_; }
    int CaretPosition() const { return buffer_.Caret(); }
    void SetCaretPosition(int position, bool extendSelection = false) { buffer_.SetCaret(position, extendSelection); }
    // What the text component shows (masked for passwords).
    std::string DisplayText() const;

    const std::string& TextComponentPath() const { return textPath_; }
    void SetTextComponentPath(std::string path);
    const std::string& PlaceholderPath() const { return placeholderPath_; }
    void SetPlaceholderPath(std::string path);
    Text* TextComponent() const;
    Node* Placeholder() const;

    bool IsFocused() const { return focused_; }
    // Takes / gives up the keyboard focus from code.
    void ActivateInputField();
    void DeactivateInputField();

    // Focusable
    void OnFocusGained() override;
    void OnFocusLost() override;
    bool OnKeyDown(const InputEvent& key) override;
    void OnTextInput(std::string_view utf8) override;
    bool WantsTextInput() const override { return !readOnly_; }
    bool AcceptsFocus() const override { return IsInteractable(); }

    // The button Enter presses: the one named by "submit" on this field or
    // the nearest ancestor that names one, looked up below that node first
    // and then below each ancestor in turn. Nothing when none is named or found.
    Button* DefaultButton() const;
    // Longest text a paste inserts (a clipboard may hold a whole file).
    static constexpr std::size_t MaxPasteCharacters = 4096;

    void OnPointerClick(const PointerEvent& e) override;
    void Update(float deltaTime) override;
    void Draw(Renderer& renderer, const Transform2D& world, float alpha) const override;
    // Text longer than the field is cut at its edges.
    bool ClipsChildren() const override { return true; }

    void ReadProperties(const nlohmann::json& props);
    // Binds the text component once the children exist.
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Changed(bool notify);
    // Ctrl shortcuts; true when the key was one.
    bool EditShortcut(const InputEvent& e);
    void Paste();
    void RefreshShown();
    // Caret x (local units of the text component) for a character index.
    float CaretX(const Text& text, int index) const;

    TextEditBuffer buffer_;
    bool readOnly_ = false;
    char32_t mask_ = U'\u2022';
    std::string textPath_ = "Text";
    std::string placeholderPath_ = "Placeholder";
    bool focused_ = false;
    bool endingEdit_ = false;
    float blink_ = 0.0f;
    float blinkRate_ = 0.85f;  // blinks per second
    float caretWidth_ = 3.0f;
    Color caretColor_{0.2f, 0.2f, 0.2f, 1.0f};
    Color selectionColor_{0.66f, 0.81f, 1.0f, 0.75f};
};

}  // namespace pellino::engine
