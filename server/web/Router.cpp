/*
 * Keeps the route tables and picks a handler for each request. Registration lower-cases paths and
 * drops trailing slashes, and lookup lower-cases the request path, so matching is plain string
 * comparison. HTTP requests go from Dispatch through Find; WebSocket upgrades search a list of
 * their own. The tables have no lock, so routes must not be added while another thread dispatches.
 */
#include "web/Router.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pellino::server {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The character after the prefix must be a slash: "/signalr" covers "/signalr/x" but not
// "/signalrx". The root is handled first because it already ends in the slash that test looks for.
bool UnderPrefix(const std::string& path, const std::string& prefix) {
    if (prefix == "/" || path == prefix) return true;
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/';
}

std::string NormalisePrefix(std::string p) {
    p = Lower(p);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // "Rules/" ends up as "/rules", and an empty prefix becomes "/", which matches every path.
    if (p.empty() || p[0] != '/') p = "/" + p;
    return p;
}

}  // namespace

void Router::Add(std::string method, std::string path, Handler handler) {
    // Adapts a synchronous handler by replying before the call returns. If the handler throws,
    // `respond` has not run yet and the exception reaches Dispatch.
    AddAsync(std::move(method), std::move(path), [handler = std::move(handler)](const HttpRequest& r, Respond respond) {
        respond(handler(r));
    });
}

void Router::AddAsync(std::string method, std::string path, AsyncHandler handler) {
    path = NormalisePrefix(path);
    for (auto& r : routes_) {
        // Methods compare literally here, so "*" and "GET" on one path are two entries; Find then
        // returns whichever was registered first.
        if (!r.prefix && r.method == method && r.path == path) {
            r.handler = std::move(handler);
            return;
        }
    }
    routes_.push_back(Route{std::move(method), std::move(path), false, std::move(handler)});
}

void Router::AddPrefix(std::string method, std::string prefix, AsyncHandler handler) {
    prefix = NormalisePrefix(prefix);
    for (auto& r : routes_) {
        if (r.prefix && r.method == method && r.path == prefix) {
            r.handler = std::move(handler);
            return;
        }
    }
    routes_.push_back(Route{std::move(method), std::move(prefix), true, std::move(handler)});
}

void Router::AddWebSocket(std::string prefix, UpgradeHandler handler) {
    // Equal prefixes are not replaced here: both stay listed, and the strict comparison in
    // DispatchUpgrade picks the first.
    wsRoutes_.push_back(WsRoute{NormalisePrefix(prefix), std::move(handler)});
}

const Router::Route* Router::Find(const std::string& method, const std::string& path) const {
    // Routes are stored without a trailing slash; "/rules/" finds "/rules" as a browser expects.
    std::string lower = Lower(path);
    while (lower.size() > 1 && lower.back() == '/') lower.pop_back();
    // HEAD also matches GET routes, whose handlers see the method as "HEAD" and still build a
    // body.
    auto methodOk = [&](const Route& r) { return r.method == "*" || r.method == method || (method == "HEAD" && r.method == "GET"); };
    for (const auto& r : routes_) {
        if (!r.prefix && r.path == lower && methodOk(r)) return &r;
    }
    const Route* best = nullptr;
    for (const auto& r : routes_) {
        // For "/a/b/c", a prefix "/a/b" beats "/a". At equal length the earlier route stays,
        // because only a strictly longer one takes over.
        if (r.prefix && methodOk(r) && UnderPrefix(lower, r.path) && (!best || r.path.size() > best->path.size())) {
            best = &r;
        }
    }
    return best;
}

void Router::Dispatch(const HttpRequest& request, Respond respond) const {
    const Route* route = Find(request.method, request.path);
    if (!route) {
        if (notFound_) return respond(notFound_(request));
        return respond(HttpResponse::Text(404, "Not found"));
    }
    try {
        // Passes a copy of `respond`, so the catch block still has one to reply with. Only
        // exceptions thrown before the handler returns arrive here; work it leaves for later must
        // handle its own failures.
        route->handler(request, respond);
    } catch (const std::exception& e) {
        spdlog::error("Router::{} {} failed: {}", request.method, request.path, e.what());
        respond(HttpResponse::Text(500, "Internal server error"));
    }
}

Router::Upgrade Router::DispatchUpgrade(const HttpRequest& request) const {
    std::string lower = Lower(request.path);
    const WsRoute* best = nullptr;
    for (const auto& r : wsRoutes_) {
        // The path keeps a trailing slash here, which still matches: "/signalr/" lies under
        // "/signalr".
        if (UnderPrefix(lower, r.prefix) && (!best || r.prefix.size() > best->prefix.size())) best = &r;
    }
    if (!best) {
        Upgrade refuse;
        refuse.refuse = HttpResponse::Text(404, "Not found");
        return refuse;
    }
    try {
        return best->handler(request);
    } catch (const std::exception& e) {
        spdlog::error("Router::upgrade {} failed: {}", request.path, e.what());
        Upgrade refuse;
        refuse.refuse = HttpResponse::Text(500, "Internal server error");
        return refuse;
    }
}

std::string Router::ContentTypeFor(const std::string& path) {
    std::string ext = Lower(std::filesystem::path(path).extension().string());
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".js" || ext == ".mjs") return "application/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".json") return "application/json; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

void Router::ServeDirectory(std::string prefix, std::string directory) {
    std::string norm = NormalisePrefix(prefix);
    AddPrefix("GET", norm, [norm, directory](const HttpRequest& r, Respond respond) {
        // Only the length of `norm` is used, so the rest keeps its original case for the file
        // lookup: with "/static", "/Static/App.js" leaves "/App.js".
        std::string rest = r.path.size() > norm.size() ? r.path.substr(norm.size()) : std::string();
        if (norm == "/") rest = r.path;
        std::filesystem::path file(directory);
        size_t pos = 0;
        while (pos < rest.size()) {
            auto next = rest.find('/', pos);
            std::string seg = rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
            pos = next == std::string::npos ? rest.size() : next + 1;
            // Skips the empty piece before the leading slash and any between doubled slashes.
            if (seg.empty()) continue;
            // Only plain names: nothing that could climb out of the folder.
            if (seg == "." || seg == ".." || seg.find('\\') != std::string::npos || seg.find('\0') != std::string::npos) {
                return respond(HttpResponse::Text(404, "Not found"));
            }
            file /= seg;
        }
        std::error_code ec;
        // A folder request falls through to its index.html, and the next check answers 404 if
        // there is none. The error_code overloads return false instead of throwing, so a file
        // system error also gives 404 rather than the 500 from Dispatch.
        if (std::filesystem::is_directory(file, ec)) file /= "index.html";
        if (!std::filesystem::is_regular_file(file, ec)) return respond(HttpResponse::Text(404, "Not found"));
        std::ifstream in(file, std::ios::binary);
        if (!in) return respond(HttpResponse::Text(404, "Not found"));
        HttpResponse res;
        // Reads the whole file into memory on the calling thread, so large files hold up other
        // work there.
        res.body.assign(std::istreambuf_iterator<char>(in), {});
        res.contentType = ContentTypeFor(file.string());
        res.headers.emplace_back("Cache-Control", "no-cache");
        respond(std::move(res));
    });
}

}  // namespace pellino::server
