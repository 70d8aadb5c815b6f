#include "engine/backend/common/ScriptRuns.h"

#include <optional>

namespace pellino::engine::backend {

namespace {

// Decodes one code point at `pos` and advances it; nothing for a bad byte
// (pos still advances by one so the caller always progresses).
std::optional<char32_t> Decode(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) { ++pos; return b0; }
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
    else { ++pos; return std::nullopt; }
    if (pos + len > s.size()) { ++pos; return std::nullopt; }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) { ++pos; return std::nullopt; }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += len;
    return cp;
}

// Characters that belong to whatever script surrounds them.
bool IsNeutral(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x00A0 || cp == 0x200C || cp == 0x200D || cp == 0x25CC;
}

}  // namespace

bool IsDevanagari(char32_t cp) {
    return (cp >= 0x0900 && cp <= 0x097F) || (cp >= 0xA8E0 && cp <= 0xA8FF) || (cp >= 0x1CD0 && cp <= 0x1CFF);
}

std::vector<ScriptRun> SplitScriptRuns(std::string_view utf8) {
    std::vector<ScriptRun> runs;
    std::size_t runStart = 0;
    std::optional<Script> current;  // unknown while only neutral characters were seen
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t at = pos;
        const auto cp = Decode(utf8, pos);
        if (!cp || IsNeutral(*cp)) continue;
        const Script script = IsDevanagari(*cp) ? Script::Devanagari : Script::Latin;
        if (!current) {
            current = script;
        } else if (script != *current) {
            runs.push_back({*current, utf8.substr(runStart, at - runStart)});
            runStart = at;
            current = script;
        }
    }
    if (runStart < utf8.size()) runs.push_back({current.value_or(Script::Latin), utf8.substr(runStart)});
    return runs;
}

}  // namespace pellino::engine::backend
