/*
 * Binds the widget classes to the type names under which the given TypeRegistry knows them.
 */
#include "engine/widgets/WidgetTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/GridLayoutGroup.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/LinearLayoutGroup.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/ToggleGroup.h"

namespace pellino::engine {

// Each string is a key separate from the C++ class name, so renaming a class does not change it.
// For Toggle and ToggleGroup it equals what TypeName() returns; keep the two the same when
// changing either.
void RegisterWidgetTypes(TypeRegistry& registry) {
    registry.Register<Button>("Button");
    registry.Register<Toggle>("Toggle");
    registry.Register<ToggleGroup>("ToggleGroup");
    registry.Register<InputField>("InputField");
    registry.Register<Dropdown>("Dropdown");
    registry.Register<ScrollList>("ScrollList");
    registry.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    registry.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    registry.Register<GridLayoutGroup>("GridLayoutGroup");
    registry.Register<FadeGroup>("FadeGroup");
    registry.Register<Slider>("Slider");
}

}  // namespace pellino::engine
