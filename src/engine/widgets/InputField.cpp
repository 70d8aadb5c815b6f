/*
 * Runs a one-line text entry on top of a TextEditBuffer, which holds the characters, caret and
 * selection. Setters, keys, typed text and pastes edit the buffer first and then go through
 * Changed, which restarts the blink, brings the text and placeholder nodes up to date and tells
 * the listeners. OnFocusGained and OnFocusLost flip focused_, which gates key handling, typing and
 * the drawing of the caret. Clicks and drawing both take their positions from CaretX, so the caret
 * appears at the gap that a click picked.
 */
#include "engine/widgets/InputField.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Backend.h"
#include "engine/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

InputField::InputField(std::string name) : Selectable(std::move(name)) {}

void InputField::SetText(std::string_view text) {
    std::string before = buffer_.Text();
    buffer_.SetText(text);
    // Compares the stored text, not the argument, because the buffer may filter or cut it: with a
    // limit of 3 and "abc" stored, setting "abcd" leaves "abc" and fires nothing.
    Changed(buffer_.Text() != before);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
    buffer_.SetText(text);
    Changed(false);
}

void InputField::SetContentType(ContentType t) {
    std::string before = buffer_.Text();
    buffer_.SetContentType(t);
    // Runs even when the text stayed the same, since the new type may switch masking on or off and
    // the shown text has to follow.
    Changed(buffer_.Text() != before);
}

void InputField::SetCharacterLimit(int limit) {
    std::string before = buffer_.Text();
    buffer_.SetCharacterLimit(limit);
    Changed(buffer_.Text() != before);
}

void InputField::SetMaskCharacter(char32_t c) {
    mask_ = c;
    RefreshShown();
}

std::string InputField::DisplayText() const { return buffer_.DisplayText(mask_); }

void InputField::SetTextComponentPath(std::string path) {
    textPath_ = std::move(path);
    RefreshShown();
}

void InputField::SetPlaceholderPath(std::string path) {
    placeholderPath_ = std::move(path);
    RefreshShown();
}

Text* InputField::TextComponent() const { return textPath_.empty() ? nullptr : FindAs<Text>(textPath_); }

Node* InputField::Placeholder() const { return placeholderPath_.empty() ? nullptr : Find(placeholderPath_); }

void InputField::Changed(bool notify) {
    blink_ = 0.0f;  // the caret shows right after every change
    // The nodes are refreshed before the listeners run, so a handler finds the new text already on
    // display.
    RefreshShown();
    if (notify) OnValueChanged.Invoke(buffer_.Text());
}

// Looks both nodes up by path on each call and skips one that is not found, so it may run before
// the children exist. The text node is written only when its string differs.
void InputField::RefreshShown() {
    if (Text* t = TextComponent()) {
        if (t->RichText()) t->SetRichText(false);
        std::string shown = DisplayText();
        if (t->GetText() != shown) t->SetText(std::move(shown));
    }
    if (Node* p = Placeholder()) p->SetActive(buffer_.Length() == 0);
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (auto* sm = SceneManager::TryInstance()) {
        sm->SetFocus(this);
        // focused_ is read again after SetFocus: if the scene's focus change has already run
        // OnFocusGained, nothing is left to do here.
        if (focused_) return;
    }
    // Outside a scene (or when the scene refused): focus locally.
    if (!focused_) OnFocusGained();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Clears the scene's focus only while this field holds it, so ending this edit cannot take the
    // focus from another node.
    if (auto* sm = SceneManager::TryInstance(); sm && sm->Focused() == this) {
        sm->SetFocus(nullptr);
        if (!focused_) return;
    }
    OnFocusLost();
}

void InputField::OnFocusGained() {
    // A second call during an edit stops here, which keeps the caret and selection the user
    // already has.
    if (!IsInteractable() || focused_) return;
    focused_ = true;
    blink_ = 0.0f;
    buffer_.MoveEnd(false);
}

void InputField::OnFocusLost() {
    if (!focused_) return;
    // Cleared before OnEndEdit runs, so a handler that calls DeactivateInputField returns at once
    // and the event fires once per edit.
    focused_ = false;
    buffer_.SetCaret(buffer_.Caret());  // drop the selection
    OnEndEdit.Invoke(buffer_.Text());
}

// Returns true when the key was used. A Ctrl combination that EditShortcut does not know falls
// through to the switch, so Ctrl+Left moves the caret just as Left does. On a read-only field
// Backspace and Delete still count as used but change nothing.
bool InputField::OnKeyDown(const InputEvent& e) {
    if (!focused_) return false;
    if (e.ctrl && EditShortcut(e)) return true;
    std::string before = buffer_.Text();
    bool used = true;
    switch (e.key) {
        case Key::Left: buffer_.MoveLeft(e.shift); break;
        case Key::Right: buffer_.MoveRight(e.shift); break;
        case Key::Home: buffer_.MoveHome(e.shift); break;
        case Key::End: buffer_.MoveEnd(e.shift); break;
        case Key::Backspace:
            if (!readOnly_) buffer_.Backspace();
            break;
        case Key::Delete:
            if (!readOnly_) buffer_.Delete();
            break;
        case Key::Enter: {
            // Copied first, so the OnSubmit listeners get the text as it was at Enter even if one
            // of them changes the field. The order is OnSubmit, then OnEndEdit through
            // DeactivateInputField, then the button press.
            std::string text = buffer_.Text();
            // Found before the handlers run: they may hide the form.
            Handle<Button> button;
            if (Button* b = DefaultButton()) button = b->GetHandleAs<Button>();
            OnSubmit.Invoke(text);
            DeactivateInputField();
            // The handlers above may have destroyed or hidden the button, so the handle is
            // resolved again and the button checked before it is pressed.
            if (Button* b = button.Get(); b && !b->IsDestroyed() && b->ActiveInHierarchy()) b->Press();
            return true;
        }
        default:
            used = false;
            break;
    }
    blink_ = 0.0f;
    // Caret moves leave the text equal and so raise no OnValueChanged; a Backspace that removed
    // something does.
    if (buffer_.Text() != before) Changed(true);
    return used;
}

bool InputField::EditShortcut(const InputEvent& e) {
    Backend* backend = nullptr;
    if (auto* sm = SceneManager::TryInstance()) backend = &sm->GetBackend();
    // Cuts the selection out of the character array and encodes it afterwards, because selection
    // positions count characters and not UTF-8 bytes.
    auto selected = [this] {
        const auto& chars = buffer_.Chars();
        const auto start = static_cast<size_t>(buffer_.SelectionStart());
        return TextEditBuffer::EncodeUtf8(
            std::u32string_view(chars).substr(start, static_cast<size_t>(buffer_.SelectionEnd()) - start));
    };
    switch (e.key) {
        case Key::A:
            buffer_.SelectAll();
            blink_ = 0.0f;
            return true;
        case Key::C:
        case Key::X: {
            // A masked field never gives its text away.
            if (buffer_.IsMasked() || !buffer_.HasSelection() || !backend) return true;
            // A cut deletes only after the clipboard took the text, so a failed copy loses
            // nothing. On a read-only field Ctrl+X therefore works as a plain copy.
            if (!backend->SetClipboardText(selected())) return true;
            if (e.key == Key::X && !readOnly_ && buffer_.DeleteSelection()) Changed(true);
            return true;
        }
        case Key::V:
            Paste();
            return true;
        default:
            return false;
    }
}

void InputField::Paste() {
    if (readOnly_ || !IsInteractable()) return;
    auto* sm = SceneManager::TryInstance();
    if (!sm) return;
    std::optional<std::string> clip = sm->GetBackend().GetClipboardText();
    if (!clip || clip->empty()) return;
    std::u32string chars = TextEditBuffer::DecodeUtf8(*clip);
    // One line: line breaks (and the tabs of a copied table cell) go; the
    // content type then decides about every other character.
    std::erase_if(chars, [](char32_t c) { return c == U'\n' || c == U'\r' || c == U'\t'; });
    // The limit counts decoded characters after line breaks and tabs are gone, so the cut cannot
    // split a multi-byte UTF-8 sequence.
    if (chars.size() > MaxPasteCharacters) chars.resize(MaxPasteCharacters);
    if (buffer_.Insert(TextEditBuffer::EncodeUtf8(chars))) Changed(true);
    blink_ = 0.0f;
}

// Walks up to the nearest node that names a button, then searches below that node and below each
// ancestor in turn. If the field names none and its panel names "Ok", the search starts at the
// panel. A match that is not a Button does not end the search; it goes on one level up.
Button* InputField::DefaultButton() const {
    const Node* named = this;
    while (named && named->SubmitButton().empty()) named = named->Parent();
    if (!named) return nullptr;
    const std::string& name = named->SubmitButton();
    for (const Node* scope = named; scope; scope = scope->Parent())
        if (auto* b = dynamic_cast<Button*>(scope->FindDeep(name))) return b;
    return nullptr;
}

void InputField::OnTextInput(std::string_view utf8) {
    if (!focused_ || readOnly_ || !IsInteractable()) return;
    if (buffer_.Insert(utf8)) Changed(true);
}

void InputField::OnPointerClick(const PointerEvent& e) {
    Selectable::OnPointerClick(e);
    if (!IsInteractable()) return;
    // Activation comes before the caret is placed, because OnFocusGained moves the caret to the
    // end and would overwrite the clicked position.
    if (!focused_) ActivateInputField();
    if (!focused_) return;
    // A click puts the caret at the nearest gap (on the first click too).
    Text* t = TextComponent();
    if (!t) return;
    Vec2 local = t->WorldToLocal(e.position);
    float x = local.x - t->LocalRect().x;
    int best = 0;
    float bestDist = std::abs(x - CaretX(*t, 0));
    // Tries every gap, from before the first character to after the last. With gaps at 0, 10 and
    // 20, a click at 12 has distances 12, 2 and 8 and picks index 1. The strict comparison gives a
    // tie to the left gap.
    for (int i = 1; i <= static_cast<int>(buffer_.Length()); ++i) {
        float d = std::abs(x - CaretX(*t, i));
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    buffer_.SetCaret(best);
    blink_ = 0.0f;
}

void InputField::Update(float deltaTime) {
    Selectable::Update(deltaTime);
    if (focused_) blink_ += deltaTime;
    // Lost interactivity (a dialog greyed out) ends the edit.
    if (focused_ && !IsInteractable()) DeactivateInputField();
}

// Measures the displayed string, so a masked field gets positions that fit its mask characters.
// Both ends come straight from the text's runs; an index in between needs the font.
float InputField::CaretX(const Text& text, int index) const {
    // x from the rectangle's left edge, in the text's local units.
    const auto& runs = text.Runs();
    std::u32string shown = TextEditBuffer::DecodeUtf8(DisplayText());
    index = std::clamp(index, 0, static_cast<int>(shown.size()));
    float startX = 0.0f;
    float width = 0.0f;
    if (!runs.empty()) {
        startX = runs.front().position.x;
        // The width reaches from the first run's left edge to the furthest right edge of any run.
        for (auto& r : runs) width = std::max(width, r.position.x + r.size.x - startX);
    } else {
        // An empty field puts the caret where the alignment would start text.
        auto a = static_cast<int>(text.Alignment()) % 3;
        startX = text.Size().x * 0.5f * static_cast<float>(a);
    }
    if (index == 0 || shown.empty()) return startX;
    if (index == static_cast<int>(shown.size())) return startX + width;
    if (auto* res = Resources::TryInstance(); res && res->Fonts()) {
        FontStyle style;
        style.family = text.FontFamily();
        style.pixelSize = text.UsedFontSize();
        style.bold = text.Bold();
        style.italic = text.Italic();
        std::string prefix = TextEditBuffer::EncodeUtf8(std::u32string_view(shown).substr(0, static_cast<size_t>(index)));
        if (auto m = res->Fonts()->Measure(style, prefix)) return startX + m->x;
    }
    // Without a font measurement the width is split evenly: index 2 of 5 characters in a width of
    // 100 gives 40.
    return startX + width * static_cast<float>(index) / static_cast<float>(shown.size());
}

void InputField::Draw(Renderer& renderer, const Transform2D& world, float alpha) const {
    Selectable::Draw(renderer, world, alpha);
    if (!focused_) return;
    Text* t = TextComponent();
    if (!t || !t->ActiveInHierarchy()) return;
    // From the text's local space to pixels: this node's pixels transform
    // times the text's transform relative to this node.
    Transform2D toThis = WorldTransform().Inverse() * t->WorldTransform();
    Transform2D px = world * toThis;
    Rect tr = t->LocalRect();
    float lineH = t->UsedFontSize() * 1.2f;
    // Centres the line in the text's rectangle: font size 20 gives a line of 24, which starts 8
    // below the top of a rectangle 40 high.
    float top = tr.y + (tr.h - lineH) * 0.5f;
    // Transforms each corner separately, so caret and selection follow any rotation or scale of
    // the text node.
    auto quad = [&](float x0, float x1, Color c) {
        std::array<Vec2, 4> corners{px.Apply({tr.x + x0, top}), px.Apply({tr.x + x1, top}),
                                    px.Apply({tr.x + x1, top + lineH}), px.Apply({tr.x + x0, top + lineH})};
        renderer.DrawQuad(nullptr, corners, Rect{0, 0, 1, 1}, c.WithAlpha(c.a * alpha));
    };
    // A selection is drawn in place of the caret and does not blink.
    if (buffer_.HasSelection()) {
        quad(CaretX(*t, buffer_.SelectionStart()), CaretX(*t, buffer_.SelectionEnd()), selectionColor_);
        return;
    }
    // Visible for the first half of each blink period.
    float period = blinkRate_ > 0.0f ? 1.0f / blinkRate_ : 0.0f;
    // A rate of 0.85 gives a period of about 1.18 seconds, with the caret visible for the first
    // 0.59. A rate of zero or less gives period 0, which skips this test and leaves the caret
    // steady.
    if (period > 0.0f && std::fmod(blink_, period) > period * 0.5f) return;
    float x = CaretX(*t, buffer_.Caret());
    quad(x - caretWidth_ * 0.5f, x + caretWidth_ * 0.5f, caretColor_);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    RefreshShown();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Hiding a field during an edit ends the edit, so OnEndEdit still fires.
    DeactivateInputField();
}

void InputField::ReadProperties(const nlohmann::json& props) {
    Selectable::ReadProperties(props);
    // The names must stand in the order of the ContentType enumerators, because the chosen index
    // is cast straight to the enum. Type and limit are read before the text, so that the text is
    // filtered by them. The buffer is written directly, without events; OnLayoutLoaded brings the
    // nodes up to date.
    if (auto c = props::Choice(props, "contentType",
                               {"Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric", "EmailAddress",
                                "Password", "Pin"}))
        buffer_.SetContentType(static_cast<ContentType>(*c));
    if (auto l = props::Int(props, "characterLimit")) buffer_.SetCharacterLimit(*l);
    if (auto s = props::String(props, "text")) buffer_.SetText(*s);
    props::Read(props, "readOnly", readOnly_);
    props::Read(props, "textComponent", textPath_);
    props::Read(props, "placeholder", placeholderPath_);
    props::Read(props, "caretColor", caretColor_);
    props::Read(props, "selectionColor", selectionColor_);
    props::Read(props, "caretWidth", caretWidth_);
    props::Read(props, "caretBlinkRate", blinkRate_);
    if (auto m = props::String(props, "maskCharacter")) {
        auto chars = TextEditBuffer::DecodeUtf8(*m);
        // Only the first character counts; an empty string keeps the current mask.
        if (!chars.empty()) mask_ = chars.front();
    }
}

void InputField::OnLayoutLoaded(const nlohmann::json&) { RefreshShown(); }

// Copies the text but puts the caret at the end without a selection. Focus, blink time and the
// three listener lists are not copied here. The node paths are copied as strings, so the clone
// looks up its own descendants.
std::unique_ptr<Node> InputField::CloneSelf() const {
    auto copy = std::make_unique<InputField>(Name());
    CopySelectableStateTo(*copy);
    copy->buffer_ = buffer_;
    copy->buffer_.SetCaret(static_cast<int>(buffer_.Length()));
    copy->readOnly_ = readOnly_;
    copy->mask_ = mask_;
    copy->textPath_ = textPath_;
    copy->placeholderPath_ = placeholderPath_;
    copy->blinkRate_ = blinkRate_;
    copy->caretWidth_ = caretWidth_;
    copy->caretColor_ = caretColor_;
    copy->selectionColor_ = selectionColor_;
    return copy;
}

}  // namespace pellino::engine
