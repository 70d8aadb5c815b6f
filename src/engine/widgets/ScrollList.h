#pragma once
// ScrollList: a clipping viewport (this node's rectangle) over a content
// child that the user drags or wheels, with inertia after release and
// elastic ends that spring back.
//
// Two uses:
//  - scroll view: the content child (ContentPath, "Content" by default) is
//    any subtree, often a layout group that fits its height to its children;
//  - recycling list ("recycling list view" of long lists): a row template
//    (a node, usually a hidden child of the content) is cloned into a small
//    pool of rows, at most what the viewport shows plus two. SetDataSource
//    gives the item count and a bind callback (row node, item index); while
//    scrolling, rows that leave the viewport are moved to the items coming
//    in and bound again. Rows are RowExtent (the template's height, or width
//    for a horizontal list) plus RowSpacing apart.
//
// Offsets are in the list's local units along each axis: 0 shows the start
// of the content (top / left), MaxScrollOffset the end.
//
// Layout properties: "content", "horizontal", "vertical", "movement"
// ("Unrestricted" | "Elastic" | "Clamped"), "elasticity", "inertia",
// "decelerationRate", "scrollSensitivity", "rowTemplate", "rowSpacing",
// "paddingStart", "paddingEnd".
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Handle.h"
#include "engine/Node.h"
#include "engine/scene/InputHandlers.h"
#include "engine/widgets/Listeners.h"

namespace pellino::engine {

enum class ScrollMovement { Unrestricted, Elastic, Clamped };

class ScrollList : public Node, public DragHandler {
public:
    using BindFn = std::function<void(Node& row, int index)>;

    explicit ScrollList(std::string name = {});
    std::string_view TypeName() const override { return "ScrollList"; }
    bool ClipsChildren() const override { return true; }

    // ---- content and movement ------------------------------------------
    const std::string& ContentPath() const { return contentPath_; }
    void SetContentPath(std::string path) { contentPath_ = std::move(path); }
    Node* Content() const;
    bool Horizontal() const { return horizontal_; }
    bool Vertical() const { return vertical_; }
    void SetDirections(bool horizontal, bool vertical) { horizontal_ = horizontal; vertical_ = vertical; }
    ScrollMovement Movement() const { return movement_; }
    void SetMovement(ScrollMovement m) { movement_ = m; }
    // Seconds the elastic spring takes to settle (about).
    void SetElasticity(float seconds) { elasticity_ = seconds; }
    bool Inertia() const { return inertia_; }
    void SetInertia(bool on) { inertia_ = on; }
    // Fraction of the speed kept after one second of coasting.
    void SetDecelerationRate(float r) { decelerationRate_ = r; }
    // Local units per wheel step.
    void SetScrollSensitivity(float s) { scrollSensitivity_ = s; }

    Vec2 ScrollOffset() const { return offset_; }
    // Jumps to an offset (clamped to the content) and stops any motion.
    void SetScrollOffset(Vec2 offset);
    Vec2 MaxScrollOffset() const;
    Vec2 Velocity() const { return velocity_; }
    bool IsDragging() const { return dragging_; }
    void ScrollToTop();
    void ScrollToBottom();
    // Fires with the new offset whenever the content moves.
    Listeners<Vec2> OnScrollChanged;

    // ---- recycling list -------------------------------------------------
    // The row template (hidden when it sits under the content; never bound).
    void SetRowTemplate(Node* rowTemplate);
    Node* RowTemplate() const;
    const std::string& RowTemplatePath() const { return rowTemplatePath_; }
    void SetRowTemplatePath(std::string path) { rowTemplatePath_ = std::move(path); rowTemplate_.Reset(); }
    float RowSpacing() const { return rowSpacing_; }
    void SetRowSpacing(float s) { rowSpacing_ = s; }
    void SetPadding(float start, float end) { padStart_ = start; padEnd_ = end; }
    // Extent of one row along the scroll axis (the template's size).
    float RowExtent() const;

    void SetDataSource(int count, BindFn bind);
    // New item count, keeping the bind callback; rows are bound again.
    void SetItemCount(int count);
    int ItemCount() const { return count_; }
    // Binds every shown row again (the data changed, not the count).
    void ReloadData();
    // Scrolls so the item's row starts at the top (clamped at the end).
    void ScrollTo(int index);
    // Shown rows and their items, in item order.
    std::vector<std::pair<Node*, int>> VisibleRows() const;
    Node* RowForIndex(int index) const;
    // Rows created so far (shown or parked).
    size_t PoolSize() const { return pool_.size(); }
    // Clears the data, destroying the pooled rows.
    void ClearRows();

    // ---- input ---------------------------------------------------------
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e, Vec2 deltaCanvas) override;
    void OnEndDrag(const PointerEvent& e) override;
    void OnScroll(Vec2 positionCanvas, float steps) override;

    // Presses that reach this node go on to the widget around it.
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    void Update(float deltaTime) override;

    void ReadProperties(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    struct Row {
        NodeHandle node;
        int index = -1;
    };
    bool Recycling() const { return RowTemplate() != nullptr && static_cast<bool>(bind_); }
    Vec2 ContentSize() const;
    // Content extent beyond the viewport on each axis (>= 0).
    Vec2 Range() const;
    void ApplyOffset(Vec2 offset, bool notify = true);
    void UpdateContentSize();
    void RefreshRows(bool rebindAll);
    Vec2 LocalDelta(Vec2 deltaCanvas) const;

    std::string contentPath_ = "Content";
    bool horizontal_ = false;
    bool vertical_ = true;
    ScrollMovement movement_ = ScrollMovement::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 40.0f;

    Vec2 offset_;
    Vec2 velocity_;
    Vec2 springVelocity_;
    bool dragging_ = false;
    Vec2 dragStartOffset_;
    Vec2 dragTotal_;
    Vec2 lastFrameOffset_;

    std::string rowTemplatePath_;
    mutable Handle<Node> rowTemplate_;
    float rowSpacing_ = 0.0f;
    float padStart_ = 0.0f;
    float padEnd_ = 0.0f;
    int count_ = 0;
    BindFn bind_;
    std::vector<Row> pool_;
};

}  // namespace pellino::engine
