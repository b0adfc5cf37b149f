#include "lookupd/wire.h"

#include <algorithm>
#include <array>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "base/json_text.h"

namespace qv::lookupd {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::expected<json, Error> parseObject(std::string_view body) {
    auto value = json::parse(body, nullptr, false);
    if (value.is_discarded()) return std::unexpected(Error("request body is not valid JSON"));
    if (!value.is_object()) return std::unexpected(Error("request body must be a JSON object"));
    return value;
}

ordered_json optionalText(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

ordered_json resultObject(const Result& r) {
    ordered_json o;
    o["input"] = r.input;
    o["mac"] = r.mac;
    o["valid"] = r.valid;
    o["registered"] = r.registered;
    o["oui"] = r.oui;
    o["matched_prefix"] = optionalText(r.matchedPrefix);
    o["organization"] = optionalText(r.organization);
    o["country"] = optionalText(r.country);
    o["block_type"] = optionalText(r.blockType);
    o["explanation"] = r.explanation;
    o["registry"] = r.registrySource ? ordered_json{{"source", *r.registrySource}} : ordered_json(nullptr);
    o["device"] = ordered_json{{"category", r.deviceCategory}, {"confidence", r.deviceConfidence}};
    o["virtualization"] =
        ordered_json{{"detected", r.virtualized}, {"platform", optionalText(r.virtualizationPlatform)}};
    o["special_use"] = ordered_json{{"detected", r.specialUse},
                                    {"name", optionalText(r.specialUseName)},
                                    {"source", optionalText(r.specialUseSource)}};
    o["randomization"] = ordered_json{{"confidence", r.randomization}};
    o["vendor"] = r.vendorSlug ? ordered_json{{"slug", *r.vendorSlug}} : ordered_json(nullptr);
    o["local_vendor_derivation"] = ordered_json{{"detected", r.localVendorDetected},
                                                {"organization", optionalText(r.localVendorOrganization)},
                                                {"confidence", r.localVendorConfidence}};
    o["error"] = optionalText(r.error);
    return o;
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool isValidOUI(const std::string& oui) {
    return oui.size() == 8 && oui[2] == ':' && oui[5] == ':' && isUpperHex(oui[0]) && isUpperHex(oui[1]) &&
           isUpperHex(oui[3]) && isUpperHex(oui[4]) && isUpperHex(oui[6]) && isUpperHex(oui[7]);
}

template <std::size_t N>
bool isOneOf(const std::string& text, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

constexpr std::array<std::string_view, 4> kCategories = {"computer", "mobile", "tablet", "smart_device"};
constexpr std::array<std::string_view, 3> kSources = {"api", "local_specific", "local_generic"};

}  // namespace

std::expected<std::vector<std::string>, Error> parseBatchRequest(std::string_view body) {
    auto object = parseObject(body);
    if (!object) return std::unexpected(object.error());
    const auto macs = object->find("macs");
    if (macs == object->end() || !macs->is_array()) {
        return std::unexpected(Error("\"macs\" must be an array of MAC address texts"));
    }
    if (macs->size() > kMaxBatch) {
        return std::unexpected(
            Error(fmt::format("\"macs\" holds {} addresses; at most {} are allowed", macs->size(), kMaxBatch)));
    }
    std::vector<std::string> out;
    out.reserve(macs->size());
    for (const auto& mac : *macs) {
        if (!mac.is_string()) return std::unexpected(Error("\"macs\" must be an array of MAC address texts"));
        out.push_back(mac.get<std::string>());
    }
    return out;
}

std::expected<std::string, Error> parseExtractRequest(std::string_view body) {
    auto object = parseObject(body);
    if (!object) return std::unexpected(object.error());
    const auto text = object->find("text");
    if (text == object->end() || !text->is_string()) return std::unexpected(Error("\"text\" must be a text"));
    return text->get<std::string>();
}

std::expected<SignalBatch, Error> parseSignalsRequest(std::string_view body) {
    auto object = parseObject(body);
    if (!object) return std::unexpected(object.error());
    const auto signals = object->find("signals");
    if (signals == object->end() || !signals->is_array()) {
        return std::unexpected(Error("\"signals\" must be an array of signal objects"));
    }
    SignalBatch batch;
    for (const auto& item : *signals) {
        if (!item.is_object()) return std::unexpected(Error("\"signals\" must be an array of signal objects"));
        const auto field = [&](const char* key) {
            const auto it = item.find(key);
            return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        Signal s{field("oui"), field("category"), field("source")};
        if (isValidOUI(s.oui) && isOneOf(s.category, kCategories) && isOneOf(s.source, kSources)) {
            batch.accepted.push_back(std::move(s));
        } else {
            ++batch.rejected;
        }
    }
    return batch;
}

std::string resultJson(const Result& result) { return jsonText(resultObject(result)); }

std::string resultsJson(const std::vector<Result>& results) {
    ordered_json array = ordered_json::array();
    for (const auto& r : results) array.push_back(resultObject(r));
    return jsonText(ordered_json{{"results", std::move(array)}});
}

std::string errorJson(std::string_view message, std::string_view requestId) {
    return jsonText(ordered_json{{"error", message}, {"request_id", requestId}});
}

std::string versionJson(std::string_view latestVersion, std::string_view downloadURL) {
    return jsonText(ordered_json{{"latest_version", latestVersion}, {"download_url", downloadURL}});
}

std::string signalsAcceptedJson(const SignalBatch& batch) {
    return jsonText(ordered_json{{"accepted", batch.accepted.size()}, {"rejected", batch.rejected}});
}

}  // namespace qv::lookupd
