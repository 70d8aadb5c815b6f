#pragma once
// Requests and replies as the server's handlers see them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellino::server {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;   // upper case as received ("GET", "POST")
    std::string target;   // raw request target
    std::string path;     // decoded path, repeated slashes collapsed ("//signalr" -> "/signalr")
    Fields query;         // decoded query parameters in order
    Fields headers;       // names in lower case
    std::string body;
    std::string remoteAddress;
    bool secure = false;  // arrived over TLS
    bool webSocketUpgrade = false;

    // First value or nothing.
    std::optional<std::string> Query(std::string_view name) const;
    std::string Header(std::string_view name) const;  // empty when absent
    std::optional<std::string> Cookie(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    Fields headers;  // extra headers (Set-Cookie, Location, Cache-Control, ...)

    static HttpResponse Text(int status, std::string body);
    static HttpResponse Json(std::string body, int status = 200);
    static HttpResponse Html(std::string body, int status = 200);
    static HttpResponse Redirect(std::string location, int status = 302);
};

// One field of an urlencoded or multipart/form-data body.
struct FormField {
    std::string name;
    std::string value;        // text, or the file's bytes
    std::string fileName;     // set for file parts
    std::string contentType;  // of a file part
};

// A parsed form body (urlencoded or multipart) or the query of a GET.
class Form {
public:
    std::vector<FormField> fields;
    std::optional<std::string> Get(std::string_view name) const;
    const FormField* Find(std::string_view name) const;

    // Parses the body by its content type (the query for GET); nothing (with the
    // reason) when malformed, of another type, or over the limits.
    static std::optional<Form> Parse(const HttpRequest& request, std::string* error = nullptr,
                                     std::size_t maxFields = 256);
};

using Respond = std::function<void(HttpResponse)>;

}  // namespace pellino::server
