/*
 * Turns parsed layout JSON into node trees. BuildNode resolves a template reference, makes the
 * node through its registered type, applies the common and then the type's own properties,
 * recurses into the children and runs the afterChildren hook last. Build attaches straight to the
 * caller's parent, while BuildFile reads through the cache, builds under staging_ and hands over
 * the detached tree. Errors gather in the LoadContext, so a non-null node from Build can still
 * have broken children and its callers check ctx.Ok() too.
 */
#include "engine/scene/LayoutLoader.h"

#include "engine/resources/Resources.h"
#include "engine/scene/LayoutJson.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/TypeRegistry.h"

namespace pellino::engine {

namespace {
// The root has depth 0, so a node at depth 64 is still built and one at 65 is reported. This is
// what ends a template that includes itself.
constexpr int kMaxDepth = 64;
}

LayoutLoader::LayoutLoader(const TypeRegistry& types, Resources& resources)
    : types_(types), resources_(resources), staging_(std::make_unique<Node>("LayoutStaging")) {
    staging_->SetActive(false);
}

// The pointer stays valid while more files are loaded, since map entries do not move, and ends
// with ClearCache. A failed read is not cached, so the next call tries the file again.
const nlohmann::json* LayoutLoader::ReadLayout(std::string_view relativeFile, LoadContext& ctx) {
    if (auto it = cache_.find(relativeFile); it != cache_.end()) return &it->second;
    auto text = resources_.ReadAssetFile("screens/" + std::string(relativeFile));
    if (!text) {
        ctx.AddError("file not found");
        return nullptr;
    }
    // No callback, no exceptions, comments allowed: bad syntax comes back as a discarded value
    // instead of a throw.
    auto j = nlohmann::json::parse(*text, nullptr, false, true);
    if (j.is_discarded() || !j.is_object()) {
        ctx.AddError("not a JSON object (syntax error?)");
        return nullptr;
    }
    return &cache_.emplace(std::string(relativeFile), std::move(j)).first->second;
}

void LayoutLoader::ApplyNodeProperties(Node& node, const nlohmann::json& p) {
    if (auto name = layout::String(p, "name")) node.SetName(*name);
    bool b = true;
    if (layout::Read(p, "active", b)) node.SetActive(b);

    Vec2 v;
    if (layout::Read(p, "size", v)) node.SetSize(v);
    if (layout::Read(p, "pivot", v)) node.SetPivot(v);
    Vec2 pos = node.Position();
    layout::Read(p, "pos", pos);

    // With no anchor keys both anchors stay at the centre, so "pos" counts on both axes. "stretch"
    // only changes these defaults; explicit anchors read below override it.
    Vec2 aMin{0.5f, 0.5f}, aMax{0.5f, 0.5f};
    bool stretch = false;
    layout::Read(p, "stretch", stretch);
    if (stretch) {
        aMin = {0, 0};
        aMax = {1, 1};
    }
    const bool hasMin = layout::Read(p, "anchorMin", aMin);
    const bool hasMax = layout::Read(p, "anchorMax", aMax);
    // One anchor given alone pins both: anchorMin [0, 1] without anchorMax makes both (0, 1), a
    // point and not a stretch.
    if (hasMin && !hasMax) aMax = aMin;
    if (hasMax && !hasMin) aMin = aMax;
    Vec2 offMin, offMax;
    layout::Read(p, "offsetMin", offMin);
    layout::Read(p, "offsetMax", offMax);
    // Equal anchors on an axis: "pos" is the offset from the anchor point;
    // stretched axis: the offsets inset the rectangle.
    const Vec2 anchoredMin{aMin.x == aMax.x ? pos.x : offMin.x, aMin.y == aMax.y ? pos.y : offMin.y};
    // With anchors (0, 0.5) and (1, 0.5), x is stretched and takes offsetMin.x, while y is a point
    // and takes pos.y.
    node.SetAnchors(aMin, aMax, anchoredMin, offMax);

    float f = 0;
    if (layout::Read(p, "scale", v))
        node.SetScale(v);
    else if (layout::Read(p, "scale", f))
        node.SetScale(f);
    if (layout::Read(p, "rotation", f)) node.SetRotation(f);
    if (layout::Read(p, "alpha", f)) node.SetAlpha(f);
    if (layout::Read(p, "raycastTarget", b)) node.SetRaycastTarget(b);
    if (layout::Read(p, "interactable", b)) node.SetInteractable(b);
    if (auto submit = layout::String(p, "submit")) node.SetSubmitButton(*submit);
}

Node* LayoutLoader::Build(const nlohmann::json& node, Node& parent, LoadContext& ctx) {
    return BuildNode(node, parent, ctx, 0);
}

Node* LayoutLoader::BuildNode(const nlohmann::json& in, Node& parent, LoadContext& ctx, int depth) {
    if (depth > kMaxDepth) {
        ctx.AddError("nesting too deep (a template that includes itself?)");
        return nullptr;
    }
    if (!in.is_object()) {
        ctx.AddError("a node is not a JSON object under '" + parent.Name() + "'");
        return nullptr;
    }
    // A template reference: the template's root, with this object's members
    // laid over it and this object's children appended to its children.
    const nlohmann::json* props = &in;
    nlohmann::json merged;
    if (auto prefab = layout::String(in, "prefab")) {
        const nlohmann::json* base = ReadLayout("prefabs/" + *prefab + ".json", ctx);
        if (!base) {
            ctx.AddError("template '" + *prefab + "' could not be read");
            return nullptr;
        }
        // A copy, because the overrides below must not change the cached template that later
        // instances start from.
        merged = *base;
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (it.key() == "prefab") continue;
            // Template children [A, B] and own children [C] give [A, B, C]. When the template has
            // no list, the own list is taken over as it is.
            if (it.key() == "children" && it.value().is_array() && merged.contains("children") &&
                merged["children"].is_array()) {
                for (const auto& c : it.value()) merged["children"].push_back(c);
                continue;
            }
            merged[it.key()] = it.value();
        }
        props = &merged;
    }

    const std::string type = layout::String(*props, "type").value_or("Node");
    const std::string name = layout::String(*props, "name").value_or("");
    const TypeRegistry::Entry* entry = types_.Find(type);
    if (!entry) {
        ctx.AddError("unknown type '" + type + "' for node '" + name + "'");
        return nullptr;
    }
    std::unique_ptr<Node> made = entry->create();
    if (!made) {
        ctx.AddError("type '" + type + "' made nothing for node '" + name + "'");
        return nullptr;
    }
    Node& node = parent.AddChild(std::move(made));
    ApplyNodeProperties(node, *props);
    if (entry->readProperties) entry->readProperties(node, *props);

    if (const auto* children = layout::Get(*props, "children")) {
        if (!children->is_array()) {
            ctx.AddError("'children' of '" + name + "' is not a list");
        } else {
            // The result is ignored on purpose: a failed child has recorded its error, and its
            // siblings are still built so that one load can report several errors.
            for (const auto& c : *children) BuildNode(c, node, ctx, depth + 1);
        }
    }
    // Runs once the children are there, so the hook below finds a complete subtree whose anchors
    // are applied.
    node.ApplyAnchors();
    if (entry->afterChildren) entry->afterChildren(node, *props);
    return &node;
}

std::unique_ptr<Node> LayoutLoader::BuildFile(std::string_view relativeFile, LoadContext& ctx) {
    const nlohmann::json* j = ReadLayout(relativeFile, ctx);
    if (!j) return nullptr;
    Node* built = BuildNode(*j, *staging_, ctx, 0);
    if (!built) return nullptr;
    // Detached before the error check, so a broken tree is freed on return and does not pile up
    // under staging_.
    std::unique_ptr<Node> owned = staging_->DetachChild(*built);
    if (!ctx.Ok()) return nullptr;
    return owned;
}

}  // namespace pellino::engine
