#pragma once
// Registers the interactive widgets under their layout type names:
// Button, Toggle, ToggleGroup, InputField, Dropdown, ScrollList,
// HorizontalLayoutGroup, VerticalLayoutGroup, GridLayoutGroup, FadeGroup,
// Slider. (Node, Image and Text are registered by the registry itself.)
namespace pellino::engine {

class TypeRegistry;

void RegisterWidgetTypes(TypeRegistry& registry);

}  // namespace pellino::engine
