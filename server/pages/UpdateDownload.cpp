/*
 * Serves one configured package and its detached signature over HTTP, with an index page linking
 * both. Problem and PackageAddress are static, so the settings can be checked and the address
 * built without an object. Mount sends requests below "/download" to Serve, which compares the
 * rest of the path with the stored package name and leaves the reading to FileReply. The settings
 * stay fixed after construction, while the file contents are read anew for each download.
 */
#include "pages/UpdateDownload.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pages/PictureCheck.h"
#include "web/Router.h"

namespace pellino::server {

namespace fs = std::filesystem;

namespace {

// A package of a few megabytes is read whole per request; a far larger file is not ours.
constexpr std::uintmax_t kMaxServedBytes = 256ull * 1024 * 1024;

// File names that stand in an address as they are (Debian package names, versions, architectures).
bool IsPlainFileName(const std::string& name) {
    // The front() test also turns away hidden files such as ".profile".
    return !name.empty() && name != "." && name != ".." && name.front() != '.' &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               // The unsigned char parameter matters: a negative char value passed to std::isalnum
               // would be undefined behaviour.
               return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '+' || c == '~';
           });
}

HttpResponse NotFound() { return HttpResponse::Text(404, "Not found"); }

HttpResponse FileReply(const std::string& path, const std::string& contentType, const std::string& name) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // A missing file sets ec in file_size and ends here before size is used; a directory is turned
    // away by the second test at the latest.
    if (ec || !fs::is_regular_file(path, ec)) return NotFound();
    if (size > kMaxServedBytes) return HttpResponse::Text(500, "The update package is too large to serve");
    std::ifstream in(path, std::ios::binary);
    HttpResponse res;
    res.body.assign(std::istreambuf_iterator<char>(in), {});
    // Catches a file that shrank or grew between the size query and the read. A file that cannot
    // be opened yields no bytes and fails here too, unless its size is zero.
    if (in.bad() || res.body.size() != size) return HttpResponse::Text(500, "The update package cannot be read");
    res.contentType = contentType;
    res.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.headers.emplace_back("Cache-Control", "no-cache");
    res.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return res;
}

}  // namespace

// settings_ is declared before packageName_ and so is filled first. The name has to be taken from
// settings_, because the parameter has already been moved from.
UpdateDownload::UpdateDownload(UpdatePackageSettings settings)
    : settings_(std::move(settings)), packageName_(fs::path(settings_.Package).filename().string()) {}

std::string UpdateDownload::Problem(const UpdatePackageSettings& settings) {
    if (settings.Package.empty()) return {};
    std::error_code ec;
    std::string name = fs::path(settings.Package).filename().string();
    if (!IsPlainFileName(name))
        return "[update] package: the file name \"" + name + "\" may only hold letters, digits and . _ - + ~";
    if (!fs::is_regular_file(settings.Package, ec)) return "[update] package: " + settings.Package + " is not a file";
    if (!fs::is_regular_file(settings.SignaturePath(), ec))
        return "[update] signature: " + settings.SignaturePath() + " is not a file (sign the package first)";
    return {};
}

std::string UpdateDownload::PackageAddress(const UpdatePackageSettings& settings, const std::string& publicUrl) {
    if (settings.Package.empty()) return {};
    // The name is appended without percent-escaping, which relies on the characters Problem
    // admits.
    return publicUrl + "download/" + fs::path(settings.Package).filename().string();
}

void UpdateDownload::Mount(Router& router) {
    router.AddPrefix("GET", "/download", [this](const HttpRequest& r, Respond respond) { respond(Serve(r)); });
}

HttpResponse UpdateDownload::Serve(const HttpRequest& request) const {
    // With no package the stored name is empty, and "/.sig" would match the signature comparison
    // below.
    if (settings_.Package.empty()) return NotFound();
    // The prefix has 9 characters: "/download/a_1.0.deb" leaves "/a_1.0.deb", while "/download"
    // alone leaves nothing and gets the index page.
    std::string rest = request.path.size() > 9 ? request.path.substr(9) : std::string();  // after "/download"
    if (rest.empty() || rest == "/") {
        std::string name = HtmlEscape(packageName_);
        return HttpResponse::Html(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
            "<title>Pellino download</title><style>body{font-family:sans-serif;margin:1.5em;max-width:40em}</style>"
            "</head><body><h1>Pellino download</h1><p>The current Pellino package for the desktop:</p><ul>"
            "<li><a href=\"/download/" + name + "\">" + name + "</a></li>"
            "<li><a href=\"/download/" + name + ".sig\">" + name + ".sig</a> (its release signature)</li></ul>"
            "<p>Install it with your package installer, or with <code>sudo apt install ./" + name + "</code>.</p>"
            "</body></html>");
    }
    // Exact names only; the router matched "/download" without regard to case, the names are compared as they are.
    if (rest == "/" + packageName_)
        return FileReply(settings_.Package, "application/vnd.debian.binary-package", packageName_);
    if (rest == "/" + packageName_ + ".sig")
        return FileReply(settings_.SignaturePath(), "application/octet-stream", packageName_ + ".sig");
    return NotFound();
}

}  // namespace pellino::server
