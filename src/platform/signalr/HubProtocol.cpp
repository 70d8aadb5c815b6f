/*
 * Translates between SignalR's JSON text and the structs the client works with, keeping no state
 * between calls. An incoming frame is parsed once and sorted by its keys into a keep-alive, a
 * single call result, or a general frame with flags, cursor and a batch of messages. Both single
 * and batched results go through ReadResult, so they follow the same id and error rules. The
 * outgoing side builds call frames, the hub list and lookup keys.
 */
#include "platform/signalr/HubProtocol.h"

#include <algorithm>
#include <cctype>

namespace pellino::platform::signalr {
namespace {

using json = nlohmann::json;

// A string and an integer id give the same text, so 7 and "7" both become "7"; fractions, null and
// other types give nothing.
std::optional<std::string> IdText(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    return std::nullopt;
}

// Set means the number 1 or true; a missing key, another number or a string such as "1" counts as
// not set.
bool IsFlag(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return false;
    if (it->is_number()) return it->get<double>() == 1.0;
    if (it->is_boolean()) return it->get<bool>();
    return false;
}

// The caller must have checked that "I" exists, because operator[] on a const object does not
// allow a missing key. A null "E" counts as success, and "H" and "D" are read only beside a real
// error.
std::optional<HubResult> ReadResult(const json& obj) {
    auto id = IdText(obj["I"]);
    if (!id) return std::nullopt;
    HubResult r;
    r.id = *id;
    if (auto it = obj.find("R"); it != obj.end()) r.result = *it;
    if (auto it = obj.find("E"); it != obj.end() && !it->is_null()) {
        r.error = it->is_string() ? it->get<std::string>() : it->dump();
        r.hubError = IsFlag(obj, "H");
        if (auto d = obj.find("D"); d != obj.end()) r.errorData = *d;
    }
    return r;
}

}  // namespace

std::optional<ServerFrame> HubProtocol::ParseServerFrame(std::string_view text, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<ServerFrame> {
        if (error) *error = why;
        return std::nullopt;
    };
    // With exceptions turned off, bad input yields a discarded value instead of a throw.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object()) return fail("not a JSON object");
    ServerFrame frame;
    if (doc.empty()) {
        frame.keepAlive = true;
        return frame;
    }
    if (doc.contains("I")) {
        auto r = ReadResult(doc);
        if (!r) return fail("result without a usable id");
        frame.result = std::move(r);
        return frame;
    }
    if (auto it = doc.find("E"); it != doc.end() && !it->is_null()) {
        frame.error = it->is_string() ? it->get<std::string>() : it->dump();
    }
    frame.init = IsFlag(doc, "S");
    frame.shuttingDown = IsFlag(doc, "T");
    frame.disconnect = IsFlag(doc, "D");
    if (auto it = doc.find("G"); it != doc.end() && it->is_string()) frame.groupsToken = it->get<std::string>();
    auto m = doc.find("M");
    if (m != doc.end()) {
        if (!m->is_array()) return fail("M is not an array");
        // The cursor is taken only from a frame that has an "M" array, even an empty one.
        if (auto c = doc.find("C"); c != doc.end() && c->is_string()) frame.cursor = c->get<std::string>();
        for (const auto& item : *m) {
            if (!item.is_object()) continue;
            // Tested before "I", so an item with both keys is not taken for the call's final
            // result.
            if (item.contains("P")) continue;  // progress of a call: not used by this client
            if (item.contains("I")) {
                // An unusable id drops only this item; in a single-result frame it rejects the
                // whole frame.
                if (auto r = ReadResult(item)) frame.results.push_back(std::move(*r));
                continue;
            }
            auto h = item.find("H");
            auto meth = item.find("M");
            if (h == item.end() || meth == item.end() || !h->is_string() || !meth->is_string()) continue;
            HubInvocation inv;
            inv.hub = h->get<std::string>();
            inv.method = meth->get<std::string>();
            if (auto a = item.find("A"); a != item.end()) {
                // A lone value is wrapped, so "A":5 reaches the handler as [5].
                inv.args = a->is_array() ? *a : json::array({*a});
            }
            frame.invocations.push_back(std::move(inv));
        }
    }
    return frame;
}

std::string HubProtocol::InvocationText(std::string_view hub, std::string_view method, const nlohmann::json& args,
                                        std::string_view id) {
    // Written by hand: this runs for every call, and a document tree per call is measurable.
    auto quote = [](std::string_view v) {
        // Invalid UTF-8 is replaced; the default error handler would throw.
        return json(std::string(v)).dump(-1, ' ', false, json::error_handler_t::replace);
    };
    std::string out;
    std::string a = args.is_array() ? args.dump(-1, ' ', false, json::error_handler_t::replace)
                                    : json::array({args}).dump(-1, ' ', false, json::error_handler_t::replace);
    // The fixed text takes 21 characters and the three pairs of quotes 6, so 32 covers it unless
    // escaping lengthens a name.
    out.reserve(a.size() + hub.size() + method.size() + id.size() + 32);
    out += "{\"H\":";
    out += quote(hub);
    out += ",\"M\":";
    out += quote(method);
    out += ",\"A\":";
    out += a;
    out += ",\"I\":";
    out += quote(id);
    out += '}';
    return out;
}

std::string HubProtocol::ConnectionData(const std::vector<std::string>& hubs) {
    json arr = json::array();
    // The inner braces make an object, giving [{"name":"chat"}] for one hub and [] for none.
    for (const auto& h : hubs) arr.push_back({{"name", h}});
    return arr.dump(-1, ' ', false, json::error_handler_t::replace);
}

// "Chat" and "Send" give "chat.send", whatever the casing.
std::string HubProtocol::Key(std::string_view hub, std::string_view method) {
    std::string key;
    key.reserve(hub.size() + method.size() + 1);
    // The cast is needed because tolower is undefined for negative char values.
    for (char c : hub) key += char(std::tolower(static_cast<unsigned char>(c)));
    key += '.';
    for (char c : method) key += char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace pellino::platform::signalr
