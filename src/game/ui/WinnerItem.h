#pragma once
// WinnerItem: one line of the result dialog: rank, name, amount and picture.
// Online and private games show an amount above 0 as "+40" and any other amount as the
// plain number in red; local and computer games leave the amount empty.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "game/ui/GameUiRecords.h"

namespace pellino::engine {
class Image;
class Text;
}

namespace pellino::gameui {

class WinnerItem : public engine::Node {
public:
    explicit WinnerItem(std::string name = "WinnerItem");
    std::string_view TypeName() const override { return "WinnerItem"; }

    void SetData(const LWinningDataModel& data, bool IsLocalGame);

    // The amount text as shown ("+40", "<color=red>0</color>", "").
    static std::string FormatWinAmount(double amount);

    engine::Text* txtName = nullptr;
    engine::Text* txtWinAmount = nullptr;
    engine::Text* txtRank = nullptr;
    engine::Image* ImgProfilePic = nullptr;

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;
    void RebindParts();
};

}  // namespace pellino::gameui
