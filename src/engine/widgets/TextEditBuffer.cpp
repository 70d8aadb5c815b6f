/*
 * Holds the text of an input field as one code point per element, so caret and anchor are plain
 * indexes into it. UTF-8 is decoded on the way in and encoded again on the way out. Typed text and
 * text set from code both run through Insert, which asks Accepts about one character at a time.
 * Content type and limit must therefore be in place before the text they should govern; changing
 * the type later runs the stored text through Insert again.
 */
#include "engine/widgets/TextEditBuffer.h"

#include <algorithm>

namespace pellino::engine {

namespace {

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
// Covers the C0 range, DEL with the C1 range, and the Unicode line and paragraph separators, which
// would otherwise break a one-line field.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }

}  // namespace

std::u32string TextEditBuffer::DecodeUtf8(std::string_view s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        auto b0 = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the sequence length: 0xE2 >> 4 is 0xE, so three
        // bytes. A continuation byte such as 0x82 matches no pattern and gets 0.
        int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
        // The length test also keeps the continuation loop below from reading past the end of the
        // input.
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            ++i;  // stray or truncated byte: drop it
            continue;
        }
        char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            // Only the lead byte is skipped, so good characters behind it survive: E2 41 42 yields
            // "AB".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string TextEditBuffer::EncodeUtf8(std::u32string_view chars) {
    std::string out;
    for (char32_t c : chars) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Judges one insertion: text is the content before c goes in, and position must not exceed its
// length. Only c and its surroundings are checked, not whether text as a whole is complete or
// valid.
bool TextEditBuffer::Accepts(ContentType type, const std::u32string& text, size_t pos, char32_t c) {
    if (IsControl(c)) return false;
    switch (type) {
        case ContentType::Standard:
        case ContentType::Password:
            return true;
        case ContentType::Pin:
            return IsDigit(c);
        case ContentType::IntegerNumber:
        case ContentType::DecimalNumber: {
            if (IsDigit(c)) {
                // Nothing goes in front of a leading minus.
                return !(pos == 0 && !text.empty() && text[0] == U'-');
            }
            // A minus may be put in front of existing digits, so "5" can become "-5", but a second
            // one is refused.
            if (c == U'-') return pos == 0 && (text.empty() || text[0] != U'-');
            if (c == U'.' && type == ContentType::DecimalNumber) {
                if (text.find(U'.') != std::u32string::npos) return false;
                return !(pos == 0 && !text.empty() && text[0] == U'-');
            }
            return false;
        }
        case ContentType::Alphanumeric:
            return IsDigit(c) || IsAsciiLetter(c);
        case ContentType::EmailAddress: {
            if (IsDigit(c) || IsAsciiLetter(c)) return true;
            if (c == U'@') return text.find(U'@') == std::u32string::npos;
            if (c == U'.') {
                // Looks at both neighbours of the gap: in "a.b" a dot is refused at 1 because of
                // the one after it, and at 2 because of the one before it.
                bool before = pos > 0 && text[pos - 1] == U'.';
                bool after = pos < text.size() && text[pos] == U'.';
                return !before && !after;
            }
            static constexpr std::u32string_view kSpecial = U"!#$%&'*+-/=?^_`{|}~";
            return kSpecial.find(c) != std::u32string_view::npos;
        }
    }
    return false;
}

std::string TextEditBuffer::Text() const { return EncodeUtf8(chars_); }

void TextEditBuffer::SetText(std::string_view utf8) {
    chars_.clear();
    // Reset before Insert, which reads the caret as its insertion point and would take a differing
    // anchor for a selection.
    caret_ = anchor_ = 0;
    Insert(utf8);
    caret_ = anchor_ = static_cast<int>(chars_.size());
}

// Replays the text from empty, so each character is judged against those already kept: "a1-2"
// turned into an IntegerNumber becomes "12". The caret ends up behind the text and any selection
// is lost.
void TextEditBuffer::Refilter() {
    std::string old = Text();
    SetText(old);
}

void TextEditBuffer::SetContentType(ContentType t) {
    type_ = t;
    Refilter();
}

void TextEditBuffer::SetCharacterLimit(int limit) {
    // A negative limit becomes 0 and so means no limit. Text over the limit loses its tail, and
    // both selection ends are pulled back inside it.
    limit_ = std::max(0, limit);
    if (limit_ > 0 && chars_.size() > static_cast<size_t>(limit_)) {
        chars_.resize(static_cast<size_t>(limit_));
        caret_ = std::min(caret_, limit_);
        anchor_ = std::min(anchor_, limit_);
    }
}

void TextEditBuffer::SetCaret(int position, bool extend) {
    // The arrow keys rely on this clamp: they pass caret - 1 or caret + 1 without checking the
    // ends of the text.
    caret_ = std::clamp(position, 0, static_cast<int>(chars_.size()));
    if (!extend) anchor_ = caret_;
}

void TextEditBuffer::SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int>(chars_.size());
}

bool TextEditBuffer::DeleteSelection() {
    if (!HasSelection()) return false;
    // Taken before the erase and kept, since the start is computed from the caret and anchor that
    // are overwritten below.
    int s = SelectionStart();
    chars_.erase(static_cast<size_t>(s), static_cast<size_t>(SelectionEnd() - s));
    caret_ = anchor_ = s;
    return true;
}

bool TextEditBuffer::Insert(std::string_view utf8) {
    std::u32string in = DecodeUtf8(utf8);
    bool changed = false;
    // The selection goes only when something replaces it.
    bool selectionPending = HasSelection();
    for (char32_t c : in) {
        // The rules must see the text as it would be without the selection. With "-5" fully
        // selected, typing 7 is tested against an empty text and accepted, while the real text
        // would refuse it in front of the minus.
        std::u32string probe = chars_;
        size_t at = static_cast<size_t>(caret_);
        if (selectionPending) {
            size_t s = static_cast<size_t>(SelectionStart());
            probe.erase(s, static_cast<size_t>(SelectionEnd()) - s);
            at = s;
        }
        // Counts the probe, so selected characters free their room: at limit 4, "1234" with "23"
        // selected takes two new characters.
        if (limit_ > 0 && probe.size() >= static_cast<size_t>(limit_)) continue;
        // A refused character does not end the loop, so pasting "1a2" into a Pin field gives "12".
        if (!Accepts(type_, probe, at, c)) continue;
        if (selectionPending) {
            // Happens once, at the first accepted character. It moves the caret to the selection
            // start, the same place that was just tested.
            DeleteSelection();
            selectionPending = false;
        }
        chars_.insert(chars_.begin() + caret_, c);
        ++caret_;
        anchor_ = caret_;
        changed = true;
    }
    return changed;
}

bool TextEditBuffer::Backspace() {
    // A selection counts as the whole edit; no further character is removed next to it.
    if (DeleteSelection()) return true;
    if (caret_ == 0) return false;
    chars_.erase(static_cast<size_t>(caret_ - 1), 1);
    // Both ends move together, otherwise a one-character selection would appear.
    anchor_ = --caret_;
    return true;
}

bool TextEditBuffer::Delete() {
    if (DeleteSelection()) return true;
    if (caret_ >= static_cast<int>(chars_.size())) return false;
    // Caret and anchor are equal here and stay valid, because the removed character lies behind
    // them.
    chars_.erase(static_cast<size_t>(caret_), 1);
    return true;
}

void TextEditBuffer::MoveLeft(bool extend) {
    // Without extending, a selection collapses to its left edge instead of stepping: caret 5 with
    // anchor 2 goes to 2, not 4.
    if (HasSelection() && !extend) {
        SetCaret(SelectionStart());
        return;
    }
    SetCaret(caret_ - 1, extend);
}

void TextEditBuffer::MoveRight(bool extend) {
    if (HasSelection() && !extend) {
        SetCaret(SelectionEnd());
        return;
    }
    SetCaret(caret_ + 1, extend);
}

void TextEditBuffer::MoveHome(bool extend) { SetCaret(0, extend); }

void TextEditBuffer::MoveEnd(bool extend) { SetCaret(static_cast<int>(chars_.size()), extend); }

std::string TextEditBuffer::DisplayText(char32_t mask) const {
    if (!IsMasked()) return Text();
    // One mask per code point, not per UTF-8 byte, so caret indexes also fit the masked string.
    return EncodeUtf8(std::u32string(chars_.size(), mask));
}

}  // namespace pellino::engine
