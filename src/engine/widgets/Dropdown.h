#pragma once
// Dropdown: shows the chosen option (caption text, and picture when the
// options have one) and, on a click, opens the list of all options below it
// (above when there is no room below). Choosing an option closes the list
// and fires OnValueChanged(index) when the value changed; a click anywhere
// outside the list only closes it.
//
// The list is built from a hidden template descendant (TemplatePath,
// "Template"): a panel holding an item template (ItemPath inside it,
// "Item"), which is a Toggle (its checkmark marks the chosen option) or a
// Button, with a Text named "ItemLabel" and optionally an Image named
// "ItemImage". The open list lives on the overlay layer (the scene manager's
// persistent root, else the topmost ancestor), in front of a full-screen
// blocker, and is destroyed when it closes.
//
// Layout properties: "options" (array of strings or {"text", "sprite"}),
// "value", "caption", "captionImage", "template", "item", "itemSpacing",
// plus Selectable's.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Handle.h"
#include "engine/widgets/Listeners.h"
#include "engine/widgets/Selectable.h"

namespace pellino::engine {

class Sprite;
class Text;

struct DropdownOption {
    std::string text;
    std::shared_ptr<Sprite> image;
};

class Dropdown : public Selectable {
public:
    explicit Dropdown(std::string name = {});
    ~Dropdown() override;
    std::string_view TypeName() const override { return "Dropdown"; }

    Listeners<int> OnValueChanged;

    const std::vector<DropdownOption>& Options() const { return options_; }
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<DropdownOption>& options);
    void SetOptions(std::vector<DropdownOption> options);

    int Value() const { return value_; }
    // Clamped to the options; fires OnValueChanged when it changed.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    // Shows the current option in the caption (and its picture).
    void RefreshShownValue();

    void SetCaptionPath(std::string path) { captionPath_ = std::move(path); RefreshShownValue(); }
    void SetCaptionImagePath(std::string path) { captionImagePath_ = std::move(path); RefreshShownValue(); }
    void SetTemplatePath(std::string path) { templatePath_ = std::move(path); }
    void SetItemPath(std::string path) { itemPath_ = std::move(path); }
    void SetItemSpacing(float s) { itemSpacing_ = s; }
    Text* Caption() const;

    bool IsExpanded() const { return static_cast<bool>(list_); }
    // The open list panel (nullptr when closed) and its items in option order.
    Node* ListPanel() const { return list_.Get(); }
    std::vector<Node*> ListItems() const;
    bool OpenedAbove() const { return openedAbove_; }
    void Show();
    void Hide();
    // Same as the user choosing item `index` in the open list.
    void ChooseItem(int index);

    void OnPointerClick(const PointerEvent& e) override;

    void ReadProperties(const nlohmann::json& props);
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void Start() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    Node& OverlayParent();

    std::vector<DropdownOption> options_;
    int value_ = 0;
    std::string captionPath_ = "Label";
    std::string captionImagePath_;
    std::string templatePath_ = "Template";
    std::string itemPath_ = "Item";
    float itemSpacing_ = 0.0f;
    NodeHandle list_;
    NodeHandle blocker_;
    std::vector<NodeHandle> items_;
    bool openedAbove_ = false;
};

}  // namespace pellino::engine
