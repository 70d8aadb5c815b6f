/*
 * Places children in a grid of equal cells. The column count comes first, and the row count and
 * block size follow from it; the whole block is then aligned in the inner rectangle and each child
 * is placed by its index. Arrange returns the block's size without the inner margins.
 */
#include "engine/widgets/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

GridLayoutGroup::GridLayoutGroup(std::string name) : LayoutGroup(std::move(name)) {}

int GridLayoutGroup::ColumnsFor(size_t childCount, float innerWidth) const {
    int n = static_cast<int>(childCount);
    switch (constraint_) {
        case GridConstraint::FixedColumnCount:
            return constraintCount_;
        case GridConstraint::FixedRowCount:
            // Rounds up so that no child is left over: 7 children in 3 rows give (7 + 2) / 3 = 3
            // columns.
            return std::max(1, (n + constraintCount_ - 1) / constraintCount_);
        case GridConstraint::Flexible:
            break;
    }
    float step = cellSize_.x + spacing_.x;
    // The last column has no gap after it, so one spacing is added to the width: cells of 100 with
    // gaps of 10 in 320 give 330 / 110 = 3. The small extra absorbs float rounding on exact fits.
    int fit = step > 0.0f ? static_cast<int>(std::floor((innerWidth + spacing_.x + 0.001f) / step)) : 1;
    return std::max(1, fit);
}

Vec2 GridLayoutGroup::Arrange(const std::vector<Node*>& children, Rect inner) {
    if (children.empty()) return {0, 0};
    const int n = static_cast<int>(children.size());
    const int cols = ColumnsFor(children.size(), inner.w);
    // A single short row is aligned by the cells it fills, not by the full column count.
    const int usedCols = std::min(cols, n);
    const int rows = (n + cols - 1) / cols;
    Vec2 content{usedCols * cellSize_.x + (usedCols - 1) * spacing_.x, rows * cellSize_.y + (rows - 1) * spacing_.y};
    Vec2 f = AlignmentFactors(Alignment());
    Vec2 origin{inner.x + (inner.w - content.x) * f.x, inner.y + (inner.h - content.y) * f.y};
    for (int i = 0; i < n; ++i) {
        int col = i % cols;
        int row = i / cols;
        Vec2 topLeft{origin.x + col * (cellSize_.x + spacing_.x), origin.y + row * (cellSize_.y + spacing_.y)};
        PlaceChild(*children[static_cast<size_t>(i)], topLeft, cellSize_);
    }
    return content;
}

void GridLayoutGroup::ReadProperties(const nlohmann::json& props) {
    LayoutGroup::ReadProperties(props);
    props::Read(props, "cellSize", cellSize_);
    if (auto s = props::Float(props, "spacing")) spacing_ = {*s, *s};
    else props::Read(props, "spacing", spacing_);
    if (auto c = props::Choice(props, "constraint", {"Flexible", "FixedColumnCount", "FixedRowCount"}))
        constraint_ = static_cast<GridConstraint>(*c);
    // At least 1, because ColumnsFor divides by it.
    if (auto c = props::Int(props, "constraintCount")) constraintCount_ = std::max(1, *c);
}

std::unique_ptr<Node> GridLayoutGroup::CloneSelf() const {
    auto copy = std::make_unique<GridLayoutGroup>(Name());
    CopyLayoutStateTo(*copy);
    copy->cellSize_ = cellSize_;
    copy->spacing_ = spacing_;
    copy->constraint_ = constraint_;
    copy->constraintCount_ = constraintCount_;
    return copy;
}

}  // namespace pellino::engine
