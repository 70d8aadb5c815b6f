#pragma once
// GridLayoutGroup: children in cells of CellSize, filled row by row from the
// upper left, Spacing apart. The column count is fixed (FixedColumnCount),
// derived from a fixed row count (FixedRowCount), or as many as fit the
// inner width (Flexible, at least one). The block of cells is aligned by
// ChildAlignment inside the inner rectangle.
//
// Layout properties: "cellSize", "spacing" ([x, y] or a number),
// "constraint" ("Flexible" | "FixedColumnCount" | "FixedRowCount"),
// "constraintCount", plus LayoutGroup's.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/widgets/LayoutGroup.h"

namespace pellino::engine {

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

class GridLayoutGroup : public LayoutGroup {
public:
    explicit GridLayoutGroup(std::string name = {});
    std::string_view TypeName() const override { return "GridLayoutGroup"; }

    Vec2 CellSize() const { return cellSize_; }
    void SetCellSize(Vec2 s) { cellSize_ = s; MarkLayoutDirty(); }
    Vec2 Spacing() const { return spacing_; }
    void SetSpacing(Vec2 s) { spacing_ = s; MarkLayoutDirty(); }
    GridConstraint Constraint() const { return constraint_; }
    int ConstraintCount() const { return constraintCount_; }
    void SetConstraint(GridConstraint c, int count = 1) { constraint_ = c; constraintCount_ = count < 1 ? 1 : count; MarkLayoutDirty(); }

    // Columns used for `childCount` children in an inner width.
    int ColumnsFor(size_t childCount, float innerWidth) const;

    void ReadProperties(const nlohmann::json& props);

protected:
    Vec2 Arrange(const std::vector<Node*>& children, Rect inner) override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    Vec2 cellSize_{100.0f, 100.0f};
    Vec2 spacing_;
    GridConstraint constraint_ = GridConstraint::Flexible;
    int constraintCount_ = 2;
};

}  // namespace pellino::engine
