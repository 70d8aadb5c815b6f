// Form::Parse: urlencoded and multipart/form-data bodies.
#include <cctype>

#include "platform/http/Url.h"
#include "web/HttpTypes.h"

namespace pellino::server {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns a view into the argument, so the caller's text has to outlive the result.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Value of `key` among "; key=value" parameters (quotes removed).
std::optional<std::string> Param(std::string_view header, std::string_view key) {
    // Text before the first ';' is never looked at: for form-data; name="a" the search starts
    // behind the ';' and yields a. The name found is lower-cased but `key` is not, so callers pass
    // `key` in lower case.
    size_t pos = 0;
    while ((pos = header.find(';', pos)) != std::string_view::npos) {
        ++pos;
        std::string_view rest = header.substr(pos);
        auto next = rest.find(';');
        std::string_view item = Trim(rest.substr(0, next));
        // Splits at the first '=', so a value may contain more of them, as in boundary=a=b.
        auto eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        if (Lower(Trim(item.substr(0, eq))) != key) continue;
        std::string_view v = Trim(item.substr(eq + 1));
        // The length test leaves a lone quote alone; a pair of quotes with nothing between gives
        // an empty string, which differs from the nullopt of an absent key.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return std::string(v);
    }
    return std::nullopt;
}

bool ParseUrlencoded(std::string_view body, Form& out, std::size_t maxFields) {
    auto fields = platform::http::ParseQuery(body);
    // The count is checked before anything is added, so a failure leaves `out` as it was.
    if (!fields || fields->size() > maxFields) return false;
    for (auto& [k, v] : *fields) out.fields.push_back(FormField{std::move(k), std::move(v), {}, {}});
    return true;
}

// Each pass of the loop starts with `pos` just behind a delimiter: "--" there ends the body, a
// line break opens another part. On failure `out` may already hold some parts, so the caller has
// to discard it.
bool ParseMultipart(std::string_view body, const std::string& boundary, Form& out, std::size_t maxFields,
                    std::string* error) {
    if (boundary.empty() || boundary.size() > 200) {
        if (error) *error = "multipart body without a usable boundary";
        return false;
    }
    const std::string delimiter = "--" + boundary;
    size_t pos = body.find(delimiter);
    if (pos == std::string_view::npos) {
        if (error) *error = "multipart body without its boundary";
        return false;
    }
    pos += delimiter.size();
    while (true) {
        if (body.substr(pos, 2) == "--") return true;  // closing delimiter
        if (body.substr(pos, 2) != "\r\n") break;
        pos += 2;
        auto headerEnd = body.find("\r\n\r\n", pos);
        if (headerEnd == std::string_view::npos) break;
        std::string_view headers = body.substr(pos, headerEnd - pos);
        size_t dataStart = headerEnd + 4;
        // The line break in front of a delimiter belongs to the delimiter, so it is searched for
        // together with it and stays out of the value; other line breaks in the data are kept.
        auto next = body.find("\r\n" + delimiter, dataStart);
        if (next == std::string_view::npos) break;
        FormField field;
        bool named = false;
        while (!headers.empty()) {
            auto eol = headers.find("\r\n");
            std::string_view line = headers.substr(0, eol);
            headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
            auto colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            std::string name = Lower(Trim(line.substr(0, colon)));
            std::string_view value = Trim(line.substr(colon + 1));
            if (name == "content-disposition") {
                if (auto n = Param(value, "name")) {
                    field.name = *n;
                    named = true;
                }
                if (auto f = Param(value, "filename")) field.fileName = *f;
            } else if (name == "content-type") {
                field.contentType = std::string(value);
            }
        }
        // An empty name still counts as named; only a part without any name parameter fails.
        if (!named) {
            if (error) *error = "multipart part without a name";
            return false;
        }
        field.value = std::string(body.substr(dataStart, next - dataStart));
        out.fields.push_back(std::move(field));
        // With a limit of 2, the third part is stored and then fails the whole body.
        if (out.fields.size() > maxFields) {
            if (error) *error = "too many form fields";
            return false;
        }
        // Steps over the line break and the delimiter: with boundary abc and `next` at 100, `pos`
        // becomes 100 + 2 + 5 = 107.
        pos = next + 2 + delimiter.size();
    }
    if (error) *error = "multipart body is truncated or malformed";
    return false;
}

}  // namespace

// GET and HEAD take their fields from the query, other methods from the body according to its
// content type. On nullopt the partly filled form is dropped and `error`, which may be null, gets
// the reason.
std::optional<Form> Form::Parse(const HttpRequest& request, std::string* error, std::size_t maxFields) {
    Form form;
    if (request.method == "GET" || request.method == "HEAD") {
        if (request.query.size() > maxFields) {
            if (error) *error = "too many query fields";
            return std::nullopt;
        }
        for (const auto& [k, v] : request.query) form.fields.push_back(FormField{k, v, {}, {}});
        return form;
    }
    std::string type = request.Header("content-type");
    std::string mediaType = Lower(Trim(std::string_view(type).substr(0, type.find(';'))));
    // A missing content type is accepted only when the body is empty too.
    if (mediaType == "application/x-www-form-urlencoded" || (mediaType.empty() && request.body.empty())) {
        if (!ParseUrlencoded(request.body, form, maxFields)) {
            if (error) *error = "malformed urlencoded body";
            return std::nullopt;
        }
        return form;
    }
    if (mediaType == "multipart/form-data") {
        auto boundary = Param(type, "boundary");
        if (!ParseMultipart(request.body, boundary.value_or(""), form, maxFields, error)) return std::nullopt;
        return form;
    }
    if (error) *error = "not a form body (" + (mediaType.empty() ? std::string("no content type") : mediaType) + ")";
    return std::nullopt;
}

}  // namespace pellino::server
