#pragma once
// ItemDefaultPic: one built-in picture of the profile editor: the picture (ImgPicture) and,
// as its first child, the toggle that ticks it.
#include <memory>
#include <string>
#include <string_view>

#include "account/profile/DefaultPicModel.h"
#include "engine/Node.h"

namespace pellino::engine {
class Image;
class Toggle;
}  // namespace pellino::engine

namespace pellino::account {

class ItemDefaultPic : public engine::Node {
public:
    explicit ItemDefaultPic(std::string name = "ItemDefaultPic");
    std::string_view TypeName() const override { return "ItemDefaultPic"; }

    // Shows the picture "Default/User/" + Id.
    void SetData(const DefaultPicModel& data);
    const DefaultPicModel& Data() const { return data_; }
    // The first child; nullptr when the template has none.
    engine::Toggle* GetToggle() const;
    engine::Image* Picture() const;
    // Shows the tick badge ("Badge") while the toggle is on.
    void SyncBadge();

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    DefaultPicModel data_;
};

}  // namespace pellino::account
