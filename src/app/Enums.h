#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pellino::app {

// Shared enumerations. Members travel on the wire and in the preferences by name (see
// EnumTraits below); the engine serializer writes their numbers.

enum class Game : int { NONE = 0, LUDO = 1, SNAKE_AND_LADDERS = 2 };
// COMPUTER and LOCAL are games on the device; ONLINE and PRIVATE are played through the server.
enum class GameType : int { NONE = 0, ONLINE = 1, COMPUTER = 2, LOCAL = 3, PRIVATE = 4 };
enum class PlayType : int { CASH = 0, FUN = 1 };
// QUICK is shown as "1 Goti", TWOGOTI as "2 Goti".
enum class GameMode : int { CLASSIC = 0, QUICK = 1, TWOGOTI = 2 };
enum class PlayersCount : int { TWO = 2, THREE = 3, FOUR = 4 };
enum class PinColor : int { red = 0, green = 1, yellow = 2, blue = 3 };
enum class PlayerState : int { ACTIVE = 0, INACTIVE = 1, WIN = 2 };
enum class NumberChoice : int { ALL = 0, EVEN = 1, ODD = 2 };
enum class MessageType : int { Flash = 0, Wait = 1 };
enum class EnableStatus : int { DISABLE = 0, ENABLE = 1 };
enum class AUDIO : int {
    COLLECT_REWARD = 0, BUTTON_CLICK = 1, DIALOG_OPEN = 2, DICE_ROLL = 3, MOVE_PAWN = 4, OPEN_PAWN = 5,
    BITE_PAWN = 6, SAFE_PLACE = 7, PAWN_AT_WIN_BOX = 8, WIN_PLAYER = 9, WARNING = 10, TURN = 11,
    CLOCK_TICK = 12, GAME_START_BEEP = 13, LETS_PLAY = 14, SNAKE_BITE = 15, LADDER = 16, BG_MUSIC = 17
};
enum class GameWinType : int { TWO_PLAYER = 0, FOUR_PLAYER = 1, PRIVATE = 2 };
enum class LanguageCode : int { ENGLISH = 0, HINDI = 1 };
// Guest is only the offline profile; accounts made on the server are Registered.
enum class UserType : int { Guest = 0, Registered = 1 };
enum class RegType : int { MOBILE = 0, GUEST = 1, FACEBOOK = 2 };
// Colours of the rich-text helpers (Extensions::Colored).
enum class Colors : int {
    black, blue, brown, cyan, green, grey, lightblue, magenta, orange, purple, red, white, yellow,
    boldYellow, boldGreen, boldRed, boldBlue, hintgreen
};

// Member names and values of an enumeration, in declaration order.
template <class E>
struct EnumTraits;

template <class E>
concept ReflectedEnum = std::is_enum_v<E> && requires { EnumTraits<E>::Members; };

#define PELLINO_ENUM_TRAITS(E, ...)                                                        \
    template <>                                                                            \
    struct EnumTraits<E> {                                                                 \
        using M = E;                                                                       \
        static constexpr auto Members = std::to_array<std::pair<std::string_view, E>>({__VA_ARGS__}); \
    }
#define PELLINO_M(m) {#m, M::m}

PELLINO_ENUM_TRAITS(Game, PELLINO_M(NONE), PELLINO_M(LUDO), PELLINO_M(SNAKE_AND_LADDERS));
PELLINO_ENUM_TRAITS(GameType, PELLINO_M(NONE), PELLINO_M(ONLINE), PELLINO_M(COMPUTER), PELLINO_M(LOCAL),
                    PELLINO_M(PRIVATE));
PELLINO_ENUM_TRAITS(PlayType, PELLINO_M(CASH), PELLINO_M(FUN));
PELLINO_ENUM_TRAITS(GameMode, PELLINO_M(CLASSIC), PELLINO_M(QUICK), PELLINO_M(TWOGOTI));
PELLINO_ENUM_TRAITS(PlayersCount, PELLINO_M(TWO), PELLINO_M(THREE), PELLINO_M(FOUR));
PELLINO_ENUM_TRAITS(PinColor, PELLINO_M(red), PELLINO_M(green), PELLINO_M(yellow), PELLINO_M(blue));
PELLINO_ENUM_TRAITS(PlayerState, PELLINO_M(ACTIVE), PELLINO_M(INACTIVE), PELLINO_M(WIN));
PELLINO_ENUM_TRAITS(NumberChoice, PELLINO_M(ALL), PELLINO_M(EVEN), PELLINO_M(ODD));
PELLINO_ENUM_TRAITS(MessageType, PELLINO_M(Flash), PELLINO_M(Wait));
PELLINO_ENUM_TRAITS(EnableStatus, PELLINO_M(DISABLE), PELLINO_M(ENABLE));
PELLINO_ENUM_TRAITS(AUDIO, PELLINO_M(COLLECT_REWARD), PELLINO_M(BUTTON_CLICK), PELLINO_M(DIALOG_OPEN),
                    PELLINO_M(DICE_ROLL), PELLINO_M(MOVE_PAWN), PELLINO_M(OPEN_PAWN), PELLINO_M(BITE_PAWN),
                    PELLINO_M(SAFE_PLACE), PELLINO_M(PAWN_AT_WIN_BOX), PELLINO_M(WIN_PLAYER), PELLINO_M(WARNING),
                    PELLINO_M(TURN), PELLINO_M(CLOCK_TICK), PELLINO_M(GAME_START_BEEP), PELLINO_M(LETS_PLAY),
                    PELLINO_M(SNAKE_BITE), PELLINO_M(LADDER), PELLINO_M(BG_MUSIC));
PELLINO_ENUM_TRAITS(GameWinType, PELLINO_M(TWO_PLAYER), PELLINO_M(FOUR_PLAYER), PELLINO_M(PRIVATE));
PELLINO_ENUM_TRAITS(LanguageCode, PELLINO_M(ENGLISH), PELLINO_M(HINDI));
PELLINO_ENUM_TRAITS(UserType, PELLINO_M(Guest), PELLINO_M(Registered));
PELLINO_ENUM_TRAITS(RegType, PELLINO_M(MOBILE), PELLINO_M(GUEST), PELLINO_M(FACEBOOK));
PELLINO_ENUM_TRAITS(Colors, PELLINO_M(black), PELLINO_M(blue), PELLINO_M(brown), PELLINO_M(cyan), PELLINO_M(green),
                    PELLINO_M(grey), PELLINO_M(lightblue), PELLINO_M(magenta), PELLINO_M(orange), PELLINO_M(purple),
                    PELLINO_M(red), PELLINO_M(white), PELLINO_M(yellow), PELLINO_M(boldYellow),
                    PELLINO_M(boldGreen), PELLINO_M(boldRed), PELLINO_M(boldBlue), PELLINO_M(hintgreen));

namespace detail {
constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace detail

template <ReflectedEnum E>
constexpr int EnumValue(E e) {
    return static_cast<int>(e);
}

// The member's name; nothing for a value that is no member.
template <ReflectedEnum E>
constexpr std::optional<std::string_view> EnumName(E e) {
    for (const auto& [name, value] : EnumTraits<E>::Members)
        if (value == e) return name;
    return std::nullopt;
}

// The member's name, or the number for a value that is no member.
template <ReflectedEnum E>
std::string EnumToString(E e) {
    if (auto n = EnumName(e)) return std::string(*n);
    return std::to_string(EnumValue(e));
}

template <ReflectedEnum E>
constexpr std::optional<E> EnumFromInt(long long v) {
    for (const auto& [name, value] : EnumTraits<E>::Members)
        if (static_cast<long long>(value) == v) return value;
    return std::nullopt;
}

// A member by its name, ignoring case and surrounding blanks; the decimal number of a member is
// accepted too. Nothing for any other text.
template <ReflectedEnum E>
std::optional<E> EnumFromName(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    for (const auto& [name, value] : EnumTraits<E>::Members)
        if (detail::EqualsIgnoreCase(name, text)) return value;
    long long number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) return EnumFromInt<E>(number);
    return std::nullopt;
}

}  // namespace pellino::app
