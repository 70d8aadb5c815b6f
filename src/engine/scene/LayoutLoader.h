#pragma once
// LayoutLoader: builds node trees from layout files (assets/screens/*.json;
// the format is described in assets/screens/README.md).
//
// Parsed files are cached, so instantiating a template again only builds.
// Building never fires OnEnable: nodes are made under an inactive staging
// parent and the caller moves them to their place when the whole tree (and
// every Bind in it) succeeded.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Node.h"

namespace pellino::engine {

class TypeRegistry;
class Resources;
class LoadContext;

class LayoutLoader {
public:
    LayoutLoader(const TypeRegistry& types, Resources& resources);

    // Parsed file under assets/screens/ (e.g. "_Splash.json",
    // "prefabs/Dialogs/InfoDialog.json"); errors go to the context.
    const nlohmann::json* ReadLayout(std::string_view relativeFile, LoadContext& ctx);

    // Builds one node object (and its children) as the last child of
    // `parent`. Returns nullptr (errors in the context) when the node itself
    // cannot be made; broken children are reported and skipped.
    Node* Build(const nlohmann::json& node, Node& parent, LoadContext& ctx);

    // Builds a whole file; nullptr on any error.
    std::unique_ptr<Node> BuildFile(std::string_view relativeFile, LoadContext& ctx);

    // Applies the properties every node has (name, active, pos, size, pivot,
    // anchors, offsets, stretch, scale, rotation, alpha, raycastTarget,
    // interactable).
    static void ApplyNodeProperties(Node& node, const nlohmann::json& props);

    void ClearCache() { cache_.clear(); }

private:
    Node* BuildNode(const nlohmann::json& node, Node& parent, LoadContext& ctx, int depth);

    const TypeRegistry& types_;
    Resources& resources_;
    std::map<std::string, nlohmann::json, std::less<>> cache_;
    std::unique_ptr<Node> staging_;
};

}  // namespace pellino::engine
