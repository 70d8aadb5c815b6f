/*
 * Gathers the program's shared strings as compile-time views of literals, which need no setup and
 * stay valid for the whole run. Some are complete names, while others are prefixes that callers
 * must extend, and those end in the character the join needs. The one changeable member,
 * IsShowNotice, is an inline static, so the source files that include this share a single flag; it
 * is a plain bool with no locking, so threads must not access it at the same time when one of them
 * writes.
 */
#pragma once

#include <string_view>

namespace pellino::app {

// Fixed names the program relies on: preference keys, scene names, built-in picture paths and
// messages. Preference keys are lower case with the prefix "pk_".
struct Constant {
    // Scenes.
    static constexpr std::string_view SCENE_SPLASH = "_Splash";
    static constexpr std::string_view SCENE_LOGIN = "_Login";
    static constexpr std::string_view SCENE_LOBBY = "_Lobby";
    static constexpr std::string_view SCENE_GAME = "_Game";

    // Preference keys.
    static constexpr std::string_view PK_SCALE_RATIO = "pk_scale_ratio";
    // These strings identify values already stored on users' machines. Changing one makes the
    // value saved under the old key unreachable by the new name.
    static constexpr std::string_view PK_GAME = "pk_game";
    static constexpr std::string_view PK_PLAY_TYPE = "pk_play_type";
    static constexpr std::string_view PK_GAME_TYPE = "pk_game_type";
    static constexpr std::string_view PK_USER_PROFILE = "pk_user_profile";  // secret: holds the PIN
    static constexpr std::string_view PK_GIFT_LIST = "pk_gift_list";
    static constexpr std::string_view PK_USER_CRED = "pk_user_cred";  // secret: holds the PIN
    static constexpr std::string_view PK_ENABLE_AUDIO = "pk_enable_audio";
    static constexpr std::string_view PK_ENABLE_BG_MUSIC = "pk_enable_bg_music";
    static constexpr std::string_view PK_ENABLE_VIBRATION = "pk_enable_vibration";
    static constexpr std::string_view PK_ENABLE_CHAT = "pk_enable_chat";
    static constexpr std::string_view PK_ENABLE_EMOJI = "pk_enable_emoji";
    static constexpr std::string_view PK_FCM_TOKEN = "pk_fcm_token";
    static constexpr std::string_view PK_INIT_DEFAULT_SETTING = "pk_init_default_setting";
    static constexpr std::string_view PK_GAME_DATA = "pk_game_data";
    static constexpr std::string_view PK_PLAYERS_GAME_DATA = "pk_players_game_data";
    // This key and the next do not follow the "pk_" rule, and "HudData" also has capitals. Keep
    // the exact spelling when looking them up.
    static constexpr std::string_view KEY_CONTACT_US_DATA = "contact_us_data";
    static constexpr std::string_view KEY_USER_HUD_DATA = "HudData";

    // Folders and built-in pictures (resource paths).
    static constexpr std::string_view PATH_TEMPORARY_CACHE = "/Resources/Cache/";
    // Ends in a slash so that a picture name can be appended directly.
    static constexpr std::string_view PATH_DEFAULT_USER_ICON = "default/User/";
    static constexpr std::string_view PATH_FLAGS = "Flags/";
    // A complete path, unlike PATH_FLAGS, whose folder it repeats; if the flags move, both must
    // change.
    static constexpr std::string_view FLAG_DEFAULT_COUNTRY = "Flags/default_country";
    static constexpr std::string_view ICON_NETWORK = "network_icon";
    static constexpr std::string_view ICON_ARROW = "icon_arrow";
    static constexpr std::string_view ICON_STAR = "icon_star";
    // The on and off names differ only by the "_bg" suffix, which marks the off picture, so they
    // are easy to swap by mistake.
    static constexpr std::string_view ICON_RADIO_ON = "radio_button";
    static constexpr std::string_view ICON_RADIO_OFF = "radio_button_bg";
    static constexpr std::string_view ICON_HAND_LEFT = "GamePlay/hand_icon_left";
    static constexpr std::string_view ICON_HAND_RIGHT = "GamePlay/hand_icon_right";
    // A folder prefix, not a picture: the rank's file name has to be added.
    static constexpr std::string_view PATH_WINNER_RANK = "GamePlay/Rank/";
    // The four pawn paths match the four seat colours below, so a new colour needs an entry in
    // both groups.
    static constexpr std::string_view SPRITE_PAWN_RED = "GamePlay/pawn_red";
    static constexpr std::string_view SPRITE_PAWN_GREEN = "GamePlay/pawn_green";
    static constexpr std::string_view SPRITE_PAWN_YELLOW = "GamePlay/pawn_yellow";
    static constexpr std::string_view SPRITE_PAWN_BLUE = "GamePlay/pawn_blue";

    // Seat colours (HTML notation).
    static constexpr std::string_view COLOR_RED = "#BC1419";
    // Two hexadecimal digits per channel in the order red, green, blue: "#039543" is 3, 149, 67.
    static constexpr std::string_view COLOR_GREEN = "#039543";
    static constexpr std::string_view COLOR_YELLOW = "#F4D000";
    static constexpr std::string_view COLOR_BLUE = "#0F95E4";

    // Room plug-ins.
    static constexpr std::string_view PLUGIN_LUDO = "LudoPlugin";
    static constexpr std::string_view PLUGIN_SNAKE_AND_LADDER = "SnakeAndLadderPlugin";

    // Messages.
    static constexpr std::string_view MESSAGE_PASSWORD_ERROR =
        "*The password must contain both digits and letters with 8 to 14 characters.";
    // The trailing space separates this prefix from error text appended to it.
    static constexpr std::string_view MESSAGE_WWW_ERROR = "WWW ERROR ";

    // Sharing: the application's own store page and the referral text.
    static constexpr std::string_view APP_PACKAGE_ID = "com.pellino.ludo";
    // Ends in "id=" so that APP_PACKAGE_ID can follow directly to form the page address.
    static constexpr std::string_view STORE_APP_DETAILS = "https://play.google.com/store/apps/details?id=";
    static constexpr std::string_view REFERRAL_SUBJECT = "Please use my Referral Code for registration!";
    // This message and the next are the two outcomes of sharing on a desktop, where the clipboard
    // replaces a share sheet.
    static constexpr std::string_view MESSAGE_SHARE_COPIED = "Copied to the clipboard: paste it to share!";
    static constexpr std::string_view MESSAGE_SHARE_FAILED = "Sharing is not available on this computer";

    // Set by every login screen and the notice button; the lobby shows the server notice once
    // while it is set.
    static inline bool IsShowNotice = false;
};

}  // namespace pellino::app
