#pragma once
// Plays the system browser on the reference server's test sign-in page, as a person would:
// reads the page, submits its form for a chosen user and button, and follows the redirect
// (possibly altered) back to the client's loopback listener. Redirects are the test's own steps.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/http/Url.h"

namespace pellino::testing {

// The value of a query key in an address, empty when it has none.
inline std::string QueryValue(const std::string& url, const std::string& key) {
    auto q = url.find('?');
    if (q == std::string::npos) return {};
    auto fields = platform::http::ParseQuery(std::string_view(url).substr(q + 1));
    if (fields)
        for (const auto& [k, v] : *fields)
            if (k == key) return v;
    return {};
}

inline std::string HtmlUnescape(std::string s) {
    for (auto [from, to] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""}, std::pair{"&#39;", "'"},
                            std::pair{"&amp;", "&"}})
        for (auto p = s.find(from); p != std::string::npos; p = s.find(from, p + 1)) s.replace(p, std::strlen(from), to);
    return s;
}

struct TestSignInBrowser {
    std::string opened;                // the address the client opened
    std::string action = "allow";      // the button pressed, or "" for a browser that never answers
    std::vector<std::pair<std::string, std::string>> user = {
        {"first_name", "Ravi"}, {"last_name", "Kumar"}, {"email", "ravi.kumar@example.test"}};
    std::function<std::string(std::string)> alterReturn;  // changes the redirect address before following it
    int pageStatus = 0;
    int returnStatus = 0;
    std::string returnBody;
    std::string code;   // the authorisation code of the redirect
    bool done = false;  // the return reached the listener and was answered

    // Opens `url` with `http`; `server` is the sign-in page's host:port. The browser object and
    // the client must outlive the visit.
    bool Open(platform::http::HttpClient& http, const std::string& server, const std::string& url) {
        opened = url;
        if (action.empty()) return true;  // the tester walks away
        auto send = [&http](platform::http::HttpRequest r, std::function<void(platform::http::HttpResponse)> then) {
            r.maxRedirects = 0;
            http.Send(std::move(r), std::move(then));
        };
        platform::http::HttpRequest get;
        get.url = url;
        send(get, [this, send, server](platform::http::HttpResponse page) {
            pageStatus = page.status;
            std::map<std::string, std::string> form;
            const std::regex hidden(R"re(<input type="hidden" name="([a-z_]+)" value="([^"]*)">)re");
            for (std::sregex_iterator it(page.body.begin(), page.body.end(), hidden), end; it != end; ++it)
                form[(*it)[1]] = HtmlUnescape((*it)[2]);
            std::smatch formAction;
            std::regex_search(page.body, formAction, std::regex(R"re(<form method="post" action="([^"]+)">)re"));
            platform::http::Fields fields(form.begin(), form.end());
            for (const auto& f : user) fields.push_back(f);
            fields.push_back({"action", action});
            platform::http::HttpRequest post;
            post.method = "POST";
            post.url = "http://" + server + std::string(formAction[1]);
            post.contentType = "application/x-www-form-urlencoded";
            post.body = platform::http::FormEncode(fields);
            send(post, [this, send](platform::http::HttpResponse redirect) {
                std::string location = redirect.Header("Location");
                code = QueryValue(location, "code");
                if (alterReturn) location = alterReturn(location);
                platform::http::HttpRequest back;
                back.url = location;
                send(back, [this](platform::http::HttpResponse answer) {
                    returnStatus = answer.status;
                    returnBody = answer.body;
                    done = true;
                });
            });
        });
        return true;
    }
};

}  // namespace pellino::testing
