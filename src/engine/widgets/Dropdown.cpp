/*
 * Lets the user pick one option from a list that opens over the rest of the tree. Show() clones
 * the template panel, fills it with one item clone per option, and puts it with a very large
 * blocker under the overlay parent. Picking an item goes through ChooseItem(), which closes the
 * list and sets the value; a click on the blocker only closes it. Both overlay nodes can lie
 * outside the dropdown's own subtree, so Hide(), OnDisable() and the destructor remove them
 * through handles.
 */
#include "engine/widgets/Dropdown.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

namespace {

constexpr float kBlockerSize = 100000.0f;

// Changes a node's height keeping its top edge, and its children, where they
// are on screen (the pivot would otherwise move both).
void ResizeKeepingTop(Node& n, float height) {
    // Y grows downwards from the pivot. Going from 200 to 100 high with pivot 0.5 gives a shift of
    // -50: the node moves up 50 and its children 50 down within it, so nothing moves on screen.
    const float shift = n.Pivot().y * (height - n.Size().y);
    if (shift == 0.0f) {
        n.SetSize({n.Size().x, height});
        return;
    }
    if (n.HasAnchors()) n.ClearAnchors();
    n.SetSize({n.Size().x, height});
    n.SetPosition(n.Position() + Vec2{0.0f, shift});
    for (auto& c : n.Children()) {
        if (c->HasAnchors()) c->ClearAnchors();
        c->SetPosition(c->Position() - Vec2{0.0f, shift});
    }
}

}  // namespace

Dropdown::Dropdown(std::string name) : Selectable(std::move(name)) {}

Dropdown::~Dropdown() {
    if (Node* l = list_.Get()) l->Destroy();
    if (Node* b = blocker_.Get()) b->Destroy();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options_.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<DropdownOption>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::SetOptions(std::vector<DropdownOption> options) {
    options_ = std::move(options);
    // Keeps the chosen index, not the chosen text: with value 4 and three new options it becomes
    // 2. No listener is told.
    value_ = std::clamp(value_, 0, std::max(0, static_cast<int>(options_.size()) - 1));
    RefreshShownValue();
}

void Dropdown::SetValue(int index) {
    int before = value_;
    SetValueWithoutNotify(index);
    // Compared after clamping: with three options, SetValue(7) stores 2 and reports it only if the
    // value was not 2 before.
    if (value_ != before) OnValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int index) {
    // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs it no
    // lower than the lower bound.
    value_ = std::clamp(index, 0, std::max(0, static_cast<int>(options_.size()) - 1));
    RefreshShownValue();
}

Text* Dropdown::Caption() const { return captionPath_.empty() ? nullptr : FindAs<Text>(captionPath_); }

void Dropdown::RefreshShownValue() {
    const DropdownOption* opt =
        value_ >= 0 && value_ < static_cast<int>(options_.size()) ? &options_[static_cast<size_t>(value_)] : nullptr;
    if (Text* c = Caption()) c->SetText(opt ? opt->text : std::string());
    if (!captionImagePath_.empty())
        if (Image* img = FindAs<Image>(captionImagePath_)) {
            img->SetSprite(opt ? opt->image : nullptr);
            img->SetActive(opt && opt->image);
        }
}

Node& Dropdown::OverlayParent() {
    if (auto* sm = SceneManager::TryInstance()) {
        // Only when this dropdown is in the scene manager's tree.
        Node* top = this;
        while (top->Parent()) top = top->Parent();
        Node& persistent = sm->PersistentRoot();
        Node* ptop = &persistent;
        while (ptop->Parent()) ptop = ptop->Parent();
        // Both walks end at the same node only inside the scene manager's tree. Otherwise the list
        // goes under the top node of the dropdown's own tree, which is the dropdown itself when it
        // has no parent.
        if (ptop == top) return persistent;
    }
    Node* top = this;
    while (top->Parent()) top = top->Parent();
    return *top;
}

std::vector<Node*> Dropdown::ListItems() const {
    std::vector<Node*> out;
    for (auto& h : items_)
        if (Node* n = h.Get()) out.push_back(n);
    return out;
}

void Dropdown::Show() {
    if (IsExpanded() || !IsInteractable()) return;
    Node* templ = Find(templatePath_);
    if (!templ) return;
    Node& overlay = OverlayParent();

    // The blocker catches a click anywhere else and closes the list.
    auto blocker = std::make_unique<Button>(Name() + " Blocker");
    blocker->SetColor(Color::Clear());
    blocker->SetTransition(SelectableTransition::None);
    blocker->SetSize({kBlockerSize, kBlockerSize});
    // The listeners live in overlay nodes, so they hold a handle and test it in case the dropdown
    // is gone when one runs.
    Handle<Dropdown> self = GetHandleAs<Dropdown>();
    blocker->OnClick.AddListener([self] {
        if (self) self->Hide();
    });
    // Added before the panel, so that the panel is drawn above it and gets the clicks on the
    // items.
    blocker_ = overlay.AddChild(std::move(blocker)).GetHandle();

    auto panelOwned = templ->Clone();
    panelOwned->SetName(Name() + " List");
    Node& panel = overlay.AddChild(std::move(panelOwned));
    list_ = panel.GetHandle();

    Node* itemTempl = panel.Find(itemPath_);
    items_.clear();
    if (itemTempl && itemTempl->Parent()) {
        Node& content = *itemTempl->Parent();
        itemTempl->SetActive(false);
        const float itemH = itemTempl->Size().y;
        const float step = itemH + itemSpacing_;
        const float itemX = itemTempl->Position().x;
        // Where the first item starts, measured from the content's top edge.
        const float itemsTop = itemTempl->Position().y - itemTempl->Pivot().y * itemH - content.LocalRect().y;
        for (size_t i = 0; i < options_.size(); ++i) {
            auto owned = itemTempl->Clone();
            owned->SetName("Item " + std::to_string(i) + ": " + options_[i].text);
            Node& item = content.AddChild(std::move(owned));
            item.ClearAnchors();
            item.SetActive(true);
            if (Text* label = item.FindDeepAs<Text>("ItemLabel")) label->SetText(options_[i].text);
            if (Image* img = item.FindDeepAs<Image>("ItemImage")) {
                img->SetSprite(options_[i].image);
                img->SetActive(options_[i].image != nullptr);
            }
            int index = static_cast<int>(i);
            if (auto* t = dynamic_cast<Toggle*>(&item)) {
                // The group is dropped and the state set without notice before the listener is
                // added, so that filling the list does not pick an item.
                t->SetGroup(nullptr);
                t->SetGroupName({});
                t->SetIsOnWithoutNotify(index == value_);
                // The new state is ignored: clicking the item already chosen switches it off, but
                // still closes the list and leaves the value as it was.
                t->OnValueChanged.AddListener([self, index](bool) {
                    if (self) self->ChooseItem(index);
                });
            } else if (auto* b = dynamic_cast<Button*>(&item)) {
                b->OnClick.AddListener([self, index] {
                    if (self) self->ChooseItem(index);
                });
            }
            items_.push_back(item.GetHandle());
        }
        // The content takes the items' height; for a short list the panel
        // (and a scroll viewport in it) give up the unused part. Top edges
        // stay where the template put them.
        const float itemsExtent = options_.empty() ? 0.0f : static_cast<float>(options_.size()) * step - itemSpacing_;
        const float needed = itemsTop + itemsExtent;
        const float shrink = content.Size().y - needed;
        ResizeKeepingTop(content, needed);
        auto lists = panel.FindAllOfType<ScrollList>();
        // A list longer than the template's content gives a negative shrink and leaves the panel
        // at its size. Where the items sit directly in the panel, the content resize has already
        // done the work.
        if (shrink > 0.0f && &content != &panel) {
            ResizeKeepingTop(panel, std::max(0.0f, panel.Size().y - shrink));
            if (!lists.empty()) ResizeKeepingTop(*lists.front(), std::max(0.0f, lists.front()->Size().y - shrink));
        }
        // Read again because the resize moved the top edge relative to the pivot. For the content
        // now 140 high it is -70, so the first item goes to -70 + 10 + 20 = -40.
        const float contentTop = content.LocalRect().y;
        for (size_t i = 0; i < items_.size(); ++i) {
            Node* item = items_[i].Get();
            item->SetPosition({itemX, contentTop + itemsTop + static_cast<float>(i) * step + item->Pivot().y * itemH});
        }
        // The chosen option shows at the top of a long list.
        if (!lists.empty()) lists.front()->SetScrollOffset({0.0f, static_cast<float>(value_) * step});
    }

    // Below the dropdown, or above it when the overlay has no room below.
    Rect me = LocalRect();
    Vec2 bottomLeft = overlay.WorldToLocal(LocalToWorld({me.x, me.y + me.h}));
    Vec2 topLeft = overlay.WorldToLocal(LocalToWorld({me.x, me.y}));
    Rect pr = panel.LocalRect();
    Rect area = overlay.LocalRect();
    panel.ClearAnchors();
    panel.SetActive(true);
    // Opens upwards only if the list would pass the bottom and fits above. In an area from 0 to
    // 720, a dropdown from 560 to 600 with a list 200 high would reach 800, so the list starts at
    // 360 instead. If neither side has room, it goes below.
    openedAbove_ = bottomLeft.y + pr.h > area.y + area.h && topLeft.y - pr.h >= area.y;
    Vec2 panelTopLeft = openedAbove_ ? Vec2{topLeft.x, topLeft.y - pr.h} : bottomLeft;
    panel.SetPosition({panelTopLeft.x - pr.x, panelTopLeft.y - pr.y});
    if (Node* b = blocker_.Get()) b->SetPosition(overlay.WorldToLocal(LocalToWorld({0, 0})));
}

void Dropdown::Hide() {
    if (Node* l = list_.Get()) l->Destroy();
    if (Node* b = blocker_.Get()) b->Destroy();
    list_.Reset();
    blocker_.Reset();
    items_.clear();
}

void Dropdown::ChooseItem(int index) {
    if (!IsExpanded()) return;
    // Closed before the value changes, so that OnValueChanged listeners run with the list already
    // put away.
    Hide();
    SetValue(index);
}

void Dropdown::OnPointerClick(const PointerEvent& e) {
    Selectable::OnPointerClick(e);
    if (!IsInteractable()) return;
    if (IsExpanded()) Hide();
    else Show();
}

void Dropdown::Start() {
    Selectable::Start();
    if (Node* t = Find(templatePath_)) t->SetActive(false);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

void Dropdown::ReadProperties(const nlohmann::json& props) {
    Selectable::ReadProperties(props);
    if (auto* opts = props::Member(props, "options"); opts && opts->is_array()) {
        options_.clear();
        for (auto& o : *opts) {
            DropdownOption opt;
            if (o.is_string()) {
                opt.text = o.get<std::string>();
            } else if (o.is_object()) {
                props::Read(o, "text", opt.text);
                if (auto s = props::String(o, "sprite"); s && !s->empty())
                    if (auto* res = Resources::TryInstance()) opt.image = res->GetSprite(*s);
            }
            options_.push_back(std::move(opt));
        }
    }
    props::Read(props, "value", value_);
    props::Read(props, "caption", captionPath_);
    props::Read(props, "captionImage", captionImagePath_);
    props::Read(props, "template", templatePath_);
    props::Read(props, "item", itemPath_);
    props::Read(props, "itemSpacing", itemSpacing_);
    // Clamped last, once both options and value are read. The caption waits for OnLayoutLoaded,
    // because the child nodes do not exist yet at this point.
    value_ = std::clamp(value_, 0, std::max(0, static_cast<int>(options_.size()) - 1));
}

void Dropdown::OnLayoutLoaded(const nlohmann::json&) {
    if (Node* t = Find(templatePath_)) t->SetActive(false);
    RefreshShownValue();
}

// The clone starts closed: the handles of an open list are not copied, since that list belongs to
// the original. Caption and template are copied as paths, so the clone finds its own children.
std::unique_ptr<Node> Dropdown::CloneSelf() const {
    auto copy = std::make_unique<Dropdown>(Name());
    CopySelectableStateTo(*copy);
    copy->options_ = options_;
    copy->value_ = value_;
    copy->captionPath_ = captionPath_;
    copy->captionImagePath_ = captionImagePath_;
    copy->templatePath_ = templatePath_;
    copy->itemPath_ = itemPath_;
    copy->itemSpacing_ = itemSpacing_;
    return copy;
}

}  // namespace pellino::engine
