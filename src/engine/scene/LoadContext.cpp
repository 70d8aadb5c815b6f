/*
 * Keeps the running loads as a chain linked through previous_, with g_current as its innermost
 * end, so the bind helpers reach the current load without being handed it. Errors get their file
 * name once and then climb the chain.
 */
#include "engine/scene/LoadContext.h"

#include <spdlog/spdlog.h>

namespace pellino::engine {

namespace {
LoadContext* g_current = nullptr;
std::vector<std::unique_ptr<Node>>& Orphans() {
    static std::vector<std::unique_ptr<Node>> orphans;
    return orphans;
}
}  // namespace

// Contexts must end in the reverse order of their creation, as scoped locals do, for the chain to
// unwind.
LoadContext::LoadContext(std::string file) : file_(std::move(file)), previous_(g_current) { g_current = this; }

LoadContext::~LoadContext() {
    if (g_current == this) g_current = previous_;
    // Stand-ins go before their context; nothing else points at them once
    // the failed tree is gone.
    kept_.clear();
}

LoadContext* LoadContext::Current() { return g_current; }

void LoadContext::AddError(std::string_view what) { AddFormatted(file_ + ": " + std::string(what)); }

// Takes the finished line, so an enclosing screen lists a template's error under the template's
// file and not its own.
void LoadContext::AddFormatted(const std::string& line) {
    errors_.push_back(line);
    if (previous_) previous_->AddFormatted(line);
}

Node& LoadContext::Keep(std::unique_ptr<Node> node) {
    Node& ref = *node;
    // The vector may move its pointers as it grows, but the node stays put, so the returned
    // reference holds.
    kept_.push_back(std::move(node));
    return ref;
}

namespace detail {

Node* FindPart(const Node& root, std::string_view part) {
    if (part.find('/') != std::string_view::npos) return root.Find(part);
    return root.FindDeep(part);
}

void ReportBindMiss(const Node& root, std::string_view part, bool wrongType) {
    std::string what(part);
    if (wrongType) what += " (wrong type)";
    if (auto* ctx = LoadContext::Current()) {
        ctx->AddError(what);
    } else {
        spdlog::error("Bind::{}: missing part {}", root.Name(), what);
    }
}

Node& KeepStandIn(std::unique_ptr<Node> node) {
    if (auto* ctx = LoadContext::Current()) return ctx->Keep(std::move(node));
    Node& ref = *node;
    Orphans().push_back(std::move(node));
    return ref;
}

}  // namespace detail
}  // namespace pellino::engine
