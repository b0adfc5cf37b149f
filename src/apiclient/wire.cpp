#include "apiclient/wire.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "product/service_addresses.h"
#include "base/json_text.h"

namespace qv::apiclient {
namespace {

using nlohmann::json;

struct TypeMismatch {
    std::string message;
};

const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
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

// nlohmann's texts begin with a "[json.exception.…] " tag that says nothing to a user.
std::string withoutTag(std::string text) {
    if (text.starts_with("[json.exception.")) {
        if (const auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

template <typename T, typename Convert>
std::expected<T, Error> decode(std::string_view body, Convert convert) {
    try {
        return convert(json::parse(body));
    } catch (const json::exception& e) {
        return std::unexpected(Error(withoutTag(e.what())));
    } catch (const TypeMismatch& e) {
        return std::unexpected(Error(e.message));
    }
}

}  // namespace

std::string batchRequestBody(std::span<const std::string> macs) {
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
        if (doc.is_null()) return results;
        if (!doc.is_object()) throw TypeMismatch{"the answer is not an object"};
        if (const json* list = member(doc, "results")) {
            if (!list->is_array()) mismatch("results", "an array");
            results.reserve(list->size());
            for (const auto& item : *list) results.push_back(toResult(item));
        }
        return results;
    });
}

std::string apiErrorText(std::string_view body) {
    const json doc = json::parse(body, nullptr, false);
    if (doc.is_object()) {
        if (const json* v = member(doc, "error"); v && v->is_string() && !v->get_ref<const std::string&>().empty()) {
            return v->get<std::string>();
        }
    }
    return std::string(product::kWebsiteName) + " API error";
}

}  // namespace qv::apiclient
