#pragma once
// What the account screens share: the identifier rule of the login, registration and
// forgotten-password forms, trimming, toasts, the loader, the server-call controller, and
// showing a form in front of its siblings.
#include <string>
#include <string_view>

#include <cstdint>
#include <functional>

namespace pellino::engine {
class Button;
class InputField;
class Node;
class Text;
}  // namespace pellino::engine
namespace pellino::net {
class RpcController;
}

namespace pellino::account {

struct AccountForm {
    // The identifier a user typed: a mobile number when every character is a decimal digit (then
    // exactly 10 characters), otherwise an e-mail address. Tested on the text as typed.
    enum class Identifier { Valid, BadMobileNo, BadEmail };
    static Identifier CheckIdentifier(std::string_view typed);
    static bool IsMobileNo(std::string_view typed);

    static std::string Trimmed(std::string_view text);
    static void Toast(const std::string& message);
    static void ShowLoader(const std::string& message);
    static void HideLoader();

    // True when the network is reachable; otherwise the offline offer is shown.
    static bool ValidateInternetConnection();

    // Opens the room connection (when it is not open yet), then sends through the call controller.
    // A connection that cannot be opened is told with "Failed to Connect to server". The room
    // connection's "Connecting" loader is hidden before the call shows its own.
    static void WhenConnected(std::function<void(net::RpcController&)> send);

    static void LoadLobby();

    // Shows the form in front of its siblings. A form that is shown already is shown afresh, so
    // its opening steps (cleared fields, handlers) run again.
    static void ShowInFront(engine::Node& form);
    // Hides the form and moves it behind its siblings.
    static void HideBehind(engine::Node& form);

    static void SetVersionText(engine::Text* text);

    // Puts the keyboard focus in the field (the first field of a form that opens).
    static void Focus(engine::InputField& field);

    static constexpr std::string_view MESSAGE_FAILED_TO_CONNECT = "Failed to Connect to server";
    static constexpr std::string_view LOADER_CONFIGURING_LOBBY = "Configuring your Lobby";
};

}  // namespace pellino::account
