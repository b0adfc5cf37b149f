/*
 * Converts between JSON and the service's Result. Request bodies are written as ordered JSON.
 * Answers go through decode, which parses with a depth bound and turns parse errors, library
 * exceptions and TypeMismatch into Error values. When reading, an absent or null key leaves its
 * field at the default, while a key of the wrong type fails the whole answer. apiErrorText picks
 * the text for a failed request and quotes anything that could break a log line.
 */
#include "apiclient/wire.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_parse.h"
#include "base/json_text.h"
#include "base/quote.h"
#include "base/utf8.h"

namespace qv::apiclient {
namespace {

using nlohmann::json;

// Thrown by the readers below and caught only in decode, so a wrong type anywhere fails the whole
// decode with one message.
struct TypeMismatch {
    std::string message;
};

const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    // Null counts as absent, so {"country": null} leaves Country empty, the same as having no
    // "country" key.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void mismatch(const char* key, const char* expected) {
    throw TypeMismatch{fmt::format("\"{}\" is not {}", key, expected)};
}

void read(const json& object, const char* key, std::string& out) {
    if (const json* v = member(object, key)) {
        if (!v->is_string()) mismatch(key, "a string");
        out = v->get<std::string>();
    }
}

void read(const json& object, const char* key, std::optional<std::string>& out) {
    // The optional is engaged only when the key is present and not null; a present "" gives an
    // engaged empty string.
    if (member(object, key)) read(object, key, out.emplace());
}

void read(const json& object, const char* key, bool& out) {
    if (const json* v = member(object, key)) {
        if (!v->is_boolean()) mismatch(key, "a boolean");
        out = v->get<bool>();
    }
}

// Calls fill(nested) for a present object; absent or null leaves the field.
template <typename Fill>
bool readObject(const json& object, const char* key, Fill fill) {
    const json* v = member(object, key);
    if (!v) return false;
    if (!v->is_object()) mismatch(key, "an object");
    fill(*v);
    return true;
}

Result toResult(const json& o) {
    Result r;
    // A null item decodes to a default Result rather than an error.
    if (o.is_null()) return r;
    if (!o.is_object()) throw TypeMismatch{"a result is not an object"};
    read(o, "input", r.Input);
    read(o, "mac", r.MAC);
    read(o, "valid", r.Valid);
    read(o, "registered", r.Registered);
    read(o, "oui", r.OUI);
    read(o, "matched_prefix", r.MatchedPrefix);
    read(o, "organization", r.Organization);
    read(o, "country", r.Country);
    read(o, "block_type", r.BlockType);
    read(o, "explanation", r.Explanation);
    // Registry is emplaced only inside fill, so it stays empty when "registry" is absent or null;
    // an object without "source" gives a Registry with an empty Source. Vendor below works the
    // same way.
    readObject(o, "registry", [&](const json& v) { read(v, "source", r.Registry.emplace().Source); });
    readObject(o, "device", [&](const json& v) {
        read(v, "category", r.Device.Category);
        read(v, "confidence", r.Device.Confidence);
    });
    readObject(o, "virtualization", [&](const json& v) {
        read(v, "detected", r.Virtualization.Detected);
        read(v, "platform", r.Virtualization.Platform);
    });
    readObject(o, "special_use", [&](const json& v) {
        read(v, "detected", r.SpecialUse.Detected);
        read(v, "name", r.SpecialUse.Name);
        read(v, "source", r.SpecialUse.Source);
    });
    readObject(o, "randomization", [&](const json& v) { read(v, "confidence", r.Randomization.Confidence); });
    readObject(o, "vendor", [&](const json& v) { read(v, "slug", r.Vendor.emplace().Slug); });
    readObject(o, "local_vendor_derivation", [&](const json& v) {
        read(v, "detected", r.LocalVendorDerivation.Detected);
        read(v, "organization", r.LocalVendorDerivation.Organization);
        read(v, "confidence", r.LocalVendorDerivation.Confidence);
    });
    read(o, "error", r.Error);
    return r;
}

// Answers nest four levels deep; a deeper one is refused as soon as it is
// seen, since a reply of brackets costs far more memory than its size.
constexpr int kMaxDepth = 8;

template <typename T, typename Convert>
std::expected<T, Error> decode(std::string_view body, Convert convert) {
    auto doc = parseJsonBounded(body, kMaxDepth);
    if (!doc) {
        // Too-deep input gets its own message; any other parse failure passes on the parser's
        // detail.
        return std::unexpected(Error(doc.error().tooDeep ? fmt::format("the answer nests deeper than {} levels", kMaxDepth)
                                                         : doc.error().detail));
    }
    try {
        return convert(*doc);
    } catch (const json::exception& e) {
        return std::unexpected(Error(jsonExceptionText(e.what())));
    } catch (const TypeMismatch& e) {
        return std::unexpected(Error(e.message));
    }
}

bool isPlainText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto decoded = utf8::decode(text, i);
        // Rejects invalid UTF-8 (length 0), C0 controls below 0x20 including newline and tab, and
        // DEL through 0x9f. Other code points pass, so "Zürich" stays unquoted.
        if (decoded.length == 0 || decoded.codePoint < 0x20 || (decoded.codePoint >= 0x7f && decoded.codePoint < 0xa0)) {
            return false;
        }
        i += decoded.length;
    }
    return true;
}

}  // namespace

std::string batchRequestBody(std::span<const std::string> macs) {
    // The span of strings becomes a JSON array under the single key "macs".
    return jsonText(nlohmann::ordered_json{{"macs", macs}});
}

std::string extractRequestBody(std::string_view text) {
    return jsonText(nlohmann::ordered_json{{"text", text}});
}

std::expected<Result, Error> decodeResult(std::string_view body) {
    return decode<Result>(body, toResult);
}

std::expected<std::vector<Result>, Error> decodeResults(std::string_view body) {
    return decode<std::vector<Result>>(body, [](const json& doc) {
        std::vector<Result> results;
        // A bare null answer gives an empty list, and so does an object whose "results" is absent
        // or null.
        if (doc.is_null()) return results;
        if (!doc.is_object()) throw TypeMismatch{"the answer is not an object"};
        if (const json* list = member(doc, "results")) {
            if (!list->is_array()) mismatch("results", "an array");
            results.reserve(list->size());
            // toResult throws on a malformed item, so one bad item fails the whole answer instead
            // of being skipped.
            for (const auto& item : *list) results.push_back(toResult(item));
        }
        return results;
    });
}

std::string apiErrorText(std::string_view body, std::string_view service) {
    // A body that fails to parse, or nests too deep, becomes null here and falls through to the
    // generic text rather than to an error.
    const json doc = parseJsonBounded(body, kMaxDepth).value_or(json());
    if (doc.is_object()) {
        // Only a non-empty string counts; an empty, non-string or missing "error" gives "<service>
        // API error".
        if (const json* v = member(doc, "error"); v && v->is_string() && !v->get_ref<const std::string&>().empty()) {
            // The text may end up in a log line: one that could break or
            // forge the line, or steer a terminal, is shown quoted.
            const auto& text = v->get_ref<const std::string&>();
            return isPlainText(text) ? text : quote(text);
        }
    }
    // The address comes from the user's settings; shown quoted if it could forge a line.
    return (isPlainText(service) ? std::string(service) : quote(service)) + " API error";
}

}  // namespace qv::apiclient
