#pragma once
// SHomePanel: one seat's name plate and chat-bubble spot beside the Snakes and
// Ladders board (four of them, indexed by the seat's home position). The plate
// shows only while it has a name; at most one chat bubble is shown per seat.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Text;
}

namespace pellino::snakes {

class SHomePanel : public engine::Node {
public:
    static constexpr float NameRotationTime = 0.2f;

    explicit SHomePanel(std::string name = "SHomePanel");
    std::string_view TypeName() const override { return "SHomePanel"; }

    int id = 0;
    engine::Text* TxtName = nullptr;        // its parent is the name plate
    engine::Node* chatPanel = nullptr;      // bubble template (kept hidden)
    std::vector<engine::Node*> ChatItemList;

    int Id() const { return id; }
    void SetName(const std::string& value);
    const std::string& PlayerName() const;
    bool IsNamePlateShown() const;
    // Turns the label to z degrees over 0.2 s (players across the device read it upright).
    void SetNameRotation(float z);
    void SetChatMessage(const std::string& value);

    void ReadProperties(const nlohmann::json& props);
    void EnsureParts();
    void OnLayoutLoaded(const nlohmann::json&) { EnsureParts(); }

protected:
    std::unique_ptr<Node> CloneSelf() const override;
};

}  // namespace pellino::snakes
