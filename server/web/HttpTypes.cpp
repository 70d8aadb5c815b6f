/*
 * Gives handlers lookups over a request or form and small builders for replies. Query parameters,
 * headers and form fields are ordered lists, so each lookup scans from the front and returns the
 * first match. Header names compare without regard to case; query, cookie and form names must
 * match exactly.
 */
#include "web/HttpTypes.h"

#include <cctype>

namespace pellino::server {
namespace {

// The casts matter: std::tolower is undefined for negative values, which bytes above 127 become
// where char is signed.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> HttpRequest::Query(std::string_view name) const {
    for (const auto& [k, v] : query) {
        if (k == name) return v;
    }
    return std::nullopt;
}

// An absent header and one sent with an empty value look the same to the caller.
std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (EqualsNoCase(k, name)) return v;
    }
    return {};
}

std::optional<std::string> HttpRequest::Cookie(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (!EqualsNoCase(k, "cookie")) continue;
        std::string_view rest = v;
        while (!rest.empty()) {
            auto semi = rest.find(';');
            std::string_view pair = Trim(rest.substr(0, semi));
            // Advances before the checks below, so `continue` on a pair without '=' cannot loop
            // forever.
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            auto eq = pair.find('=');
            if (eq == std::string_view::npos) continue;
            // Splits at the first '=' only: "a=b=c" gives name "a" and value "b=c". Quotes and
            // percent escapes stay as received.
            if (Trim(pair.substr(0, eq)) == name) return std::string(Trim(pair.substr(eq + 1)));
        }
    }
    return std::nullopt;
}

HttpResponse HttpResponse::Text(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::Json(std::string body, int status) {
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::Html(std::string body, int status) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::Redirect(std::string location, int status) {
    HttpResponse r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

std::optional<std::string> Form::Get(std::string_view name) const {
    if (const auto* f = Find(name)) return f->value;
    return std::nullopt;
}

// The pointer refers into `fields`, so it dangles once that vector reallocates or the form is
// destroyed.
const FormField* Form::Find(std::string_view name) const {
    for (const auto& f : fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

}  // namespace pellino::server
