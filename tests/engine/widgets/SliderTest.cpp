/*
 * Tests how a slider turns pointer positions, properties and direct calls into a value, and how
 * that value reaches the fill, the handle and the listeners. The fixture wires both parts by name
 * and collects each notification in seen, which shows both missing and surplus events.
 */
#include "engine/widgets/Slider.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "WidgetTestUtil.h"
#include "engine/Engine.h"

namespace pellino::engine {
namespace {

// A 200-wide slider centred on the origin: x = -100 is the minimum.
class SliderTest : public ::testing::Test {
protected:
    Engine engine;
    Node root{"Root"};
    Slider* s = nullptr;
    Image* fill = nullptr;
    Node* handle = nullptr;
    std::vector<float> seen;

    void SetUp() override {
        s = &root.Add<Slider>("SliderVolume");
        s->SetSize({200, 40});
        fill = &s->Add<Image>("Fill");
        fill->SetType(ImageType::Filled);
        handle = &s->Add<Node>("Handle");
        s->SetFillPath("Fill");
        s->SetHandlePath("Handle");
        s->OnValueChanged.AddListener([this](float v) { seen.push_back(v); });
    }
};

TEST_F(SliderTest, PressAndDragSetTheValueFromThePointer) {
    // The value is (x + 100) / 200, held within 0 to 1: x = 50 gives 0.75 and x = 400 gives 1.
    struct Case {
        float x;
        float value;
    } cases[] = {{-100, 0.0f}, {0, 0.5f}, {50, 0.75f}, {400, 1.0f}, {-300, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        s->OnPointerDown(test::At({c.x, 0}, PointerPhase::Down));
        s->OnPointerUp(test::At({c.x, 0}, PointerPhase::Up));
        EXPECT_FLOAT_EQ(s->Value(), c.value);
        EXPECT_FLOAT_EQ(fill->FillAmount(), c.value);
        EXPECT_FLOAT_EQ(handle->Position().x, -100 + 200 * c.value);
    }
    // Each change reported once; the repeated 0 is no change.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 0.75f, 1.0f, 0.0f}));
    // The delta is empty, so the value must come from the pointer's position: (-50 + 100) / 200.
    s->OnDrag(test::At({-50, 0}, PointerPhase::Move), {});
    EXPECT_FLOAT_EQ(s->Value(), 0.25f);
}

TEST_F(SliderTest, RangeAndWholeNumbers) {
    s->ReadProperties(nlohmann::json{{"minValue", 0}, {"maxValue", 10}, {"wholeNumbers", true}, {"value", 20}});
    EXPECT_FLOAT_EQ(s->Value(), 10.0f);
    s->SetValue(3.4f);
    EXPECT_FLOAT_EQ(s->Value(), 3.0f);
    // 0.66 of the range is 6.6, which rounds to 7.
    s->SetNormalizedValue(0.66f);
    EXPECT_FLOAT_EQ(s->Value(), 7.0f);
    s->SetValueWithoutNotify(1.0f);
    // Neither the 10 from the properties nor the silent 1 appears here.
    EXPECT_EQ(seen, (std::vector<float>{3.0f, 7.0f}));
}

TEST_F(SliderTest, NotInteractableIgnoresThePointer) {
    s->SetValue(0.5f);
    s->SetInteractable(false);
    s->OnPointerDown(test::At({100, 0}, PointerPhase::Down));
    EXPECT_FLOAT_EQ(s->Value(), 0.5f);
}

TEST_F(SliderTest, PlainFillImageGrowsFromItsLeftEdge) {
    auto& bar = s->Add<Image>("Bar");
    bar.SetSize({200, 10});
    s->SetFillPath("Bar");
    s->SetValue(0.25f);
    EXPECT_FLOAT_EQ(bar.Size().x, 50.0f);
    // Position plus LocalRect().x is the left edge whatever the pivot, so it must stay at -100
    // while the width goes from 50 to 200.
    EXPECT_FLOAT_EQ(bar.Position().x + bar.LocalRect().x, -100.0f);
    s->SetValue(1.0f);
    EXPECT_FLOAT_EQ(bar.Size().x, 200.0f);
    EXPECT_FLOAT_EQ(bar.Position().x + bar.LocalRect().x, -100.0f);
}

}  // namespace
}  // namespace pellino::engine
