/*
 * Checks what a node inherits from the FadeGroups above it, and that a group's settings survive
 * property reading and cloning. Each case of the first test builds its own Outer/Inner/Leaf chain
 * and asks the static lookups about the leaf, while the second test works on a single group
 * without a tree.
 */
#include "engine/widgets/FadeGroup.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pellino::engine {
namespace {

TEST(FadeGroupTest, InnermostGroupThatIgnoresParentsDecides) {
    struct Case {
        const char* name;
        bool outerInteractable, outerBlocks, innerIgnoresParents;
        bool allows, blocks;
    } cases[] = {
        {"all on", true, true, false, true, true},
        {"outer off reaches the leaf", false, false, false, false, false},
        {"inner ignores the outer", false, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node root;
        auto& outer = root.Add<FadeGroup>("Outer");
        auto& inner = outer.Add<FadeGroup>("Inner");
        auto& leaf = inner.Add<Node>("Leaf");
        outer.SetGroupInteractable(c.outerInteractable);
        outer.SetGroupBlocksRaycasts(c.outerBlocks);
        // In the last case both outer flags are false and Inner's own flags are untouched, so the
        // leaf gets true twice from Inner alone.
        inner.SetIgnoreParentGroups(c.innerIgnoresParents);
        EXPECT_EQ(FadeGroup::AllowsInteraction(leaf), c.allows);
        EXPECT_EQ(FadeGroup::BlocksRaycasts(leaf), c.blocks);
        // No group stands above the root, and interaction is then allowed.
        EXPECT_TRUE(FadeGroup::AllowsInteraction(root));
    }
}

TEST(FadeGroupTest, ReadsPropertiesAndClones) {
    FadeGroup g("Toast");
    g.ReadProperties(nlohmann::json{{"alpha", 0.25}, {"interactable", false}, {"blocksRaycasts", false}});
    EXPECT_FLOAT_EQ(g.Alpha(), 0.25f);
    auto copy = g.Clone();
    auto* c = dynamic_cast<FadeGroup*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->GroupInteractable());
    EXPECT_FALSE(c->GroupBlocksRaycasts());
    EXPECT_FLOAT_EQ(c->Alpha(), 0.25f);
}

}  // namespace
}  // namespace pellino::engine
