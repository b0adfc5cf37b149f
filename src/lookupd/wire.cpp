/*
 * Turns the daemon's request bodies into checked values and its answers into compact JSON. Every
 * request parser first goes through parseObject, which bounds nesting depth and demands a
 * top-level object, and then checks its own member. Error messages are meant to be shown to the
 * caller as they stand. Answers are built with a JsonWriter, and writeResult lays out one lookup
 * result, so single and batch answers share one shape. A signal post is split into accepted
 * signals and a count of rejected ones, so one bad field does not fail the whole post.
 */
#include "lookupd/wire.h"

#include <algorithm>
#include <array>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "base/json_parse.h"
#include "lookupd/json_writer.h"

namespace qv::lookupd {

namespace {

using nlohmann::json;

// Our bodies nest three levels deep; a deeper one is refused before it is
// built, since a body of brackets costs far more memory than its size.
constexpr int kMaxDepth = 8;

std::expected<json, Error> parseObject(std::string_view body) {
    auto value = parseJsonBounded(body, kMaxDepth);
    if (!value) {
        // The bounded parser flags a depth overflow on its own, so the caller learns the limit
        // instead of a generic invalid-JSON message.
        return std::unexpected(Error(value.error().tooDeep
                                         ? fmt::format("request body nests deeper than {} levels", kMaxDepth)
                                         : std::string("request body is not valid JSON")));
    }
    // A valid array or scalar body still fails here, so each request parser can look up members on
    // the returned value.
    if (!value->is_object()) return std::unexpected(Error("request body must be a JSON object"));
    return std::move(*value);
}

// Keys are written in a fixed order, and nested groups open and close in place, so every result
// object has the same members whether or not the lookup found anything.
void writeResult(JsonWriter& w, const Result& r) {
    w.beginObject();
    w.key("input").value(r.input);
    w.key("mac").value(r.mac);
    w.key("valid").value(r.valid);
    w.key("registered").value(r.registered);
    w.key("oui").value(r.oui);
    w.key("matched_prefix").valueOrNull(r.matchedPrefix);
    w.key("organization").valueOrNull(r.organization);
    w.key("country").valueOrNull(r.country);
    w.key("block_type").valueOrNull(r.blockType);
    w.key("explanation").value(r.explanation);
    w.key("registry");
    // registry and vendor become small objects when known and an explicit null otherwise; they are
    // never left out.
    if (r.registrySource) {
        w.beginObject().key("source").value(*r.registrySource).endObject();
    } else {
        w.null();
    }
    w.key("device").beginObject();
    w.key("category").value(r.deviceCategory).key("confidence").value(r.deviceConfidence).endObject();
    w.key("virtualization").beginObject();
    w.key("detected").value(r.virtualized).key("platform").valueOrNull(r.virtualizationPlatform).endObject();
    w.key("special_use").beginObject();
    w.key("detected").value(r.specialUse).key("name").valueOrNull(r.specialUseName);
    w.key("source").valueOrNull(r.specialUseSource).endObject();
    w.key("randomization").beginObject().key("confidence").value(r.randomization).endObject();
    w.key("vendor");
    if (r.vendorSlug) {
        w.beginObject().key("slug").value(*r.vendorSlug).endObject();
    } else {
        w.null();
    }
    w.key("local_vendor_derivation").beginObject();
    w.key("detected").value(r.localVendorDetected).key("organization").valueOrNull(r.localVendorOrganization);
    w.key("confidence").value(r.localVendorConfidence).endObject();
    w.key("error").valueOrNull(r.error);
    w.endObject();
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Signals name the prefix of a globally administered address only: a prefix
// with the local bit set (x2, x6, xA, xE) is not a vendor's.
bool isValidOUI(const std::string& oui) {
    // "00:1A:2B" passes: '0' is not in the local list. "02:1A:2B" fails on '2', and lower-case
    // "00:1a:2b" fails the upper-case hex check.
    return oui.size() == 8 && oui[2] == ':' && oui[5] == ':' && isUpperHex(oui[0]) && isUpperHex(oui[1]) &&
           isUpperHex(oui[3]) && isUpperHex(oui[4]) && isUpperHex(oui[6]) && isUpperHex(oui[7]) &&
           std::string_view("2367ABEF").find(oui[1]) == std::string_view::npos;
}

// The match is exact and case-sensitive. Neither list holds an empty word, so a missing field
// never matches.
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
    // With kMaxBatch at 100, a body of 101 entries is refused before any element is read or
    // copied.
    if (macs->size() > kMaxBatch) {
        return std::unexpected(
            Error(fmt::format("\"macs\" holds {} addresses; at most {} are allowed", macs->size(), kMaxBatch)));
    }
    std::vector<std::string> out;
    out.reserve(macs->size());
    for (const auto& mac : *macs) {
        // A single non-text element fails the whole request instead of being skipped.
        if (!mac.is_string()) return std::unexpected(Error("\"macs\" must be an array of MAC address texts"));
        out.push_back(mac.get<std::string>());
    }
    return out;
}

std::expected<std::string, Error> parseExtractRequest(std::string_view body) {
    auto object = parseObject(body);
    if (!object) return std::unexpected(object.error());
    const auto text = object->find("text");
    // Members other than "text" are ignored.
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
        // A non-object element aborts the whole post. An object with a bad or missing field is
        // only counted as rejected.
        if (!item.is_object()) return std::unexpected(Error("\"signals\" must be an array of signal objects"));
        // A missing or non-text member reads as an empty string, which then fails validation, so
        // such an object is rejected rather than an error.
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

std::string resultJson(const Result& result) {
    JsonWriter w;
    writeResult(w, result);
    return w.take();
}

std::string resultsJson(const std::vector<Result>& results) {
    JsonWriter w;
    // An empty vector gives {"results":[]}.
    w.beginObject().key("results").beginArray();
    for (const auto& r : results) writeResult(w, r);
    w.endArray().endObject();
    return w.take();
}

std::string errorJson(std::string_view message, std::string_view requestId) {
    JsonWriter w;
    w.beginObject().key("error").value(message).key("request_id").value(requestId).endObject();
    return w.take();
}

std::string versionJson(std::string_view latestVersion, std::string_view downloadURL) {
    JsonWriter w;
    w.beginObject().key("latest_version").value(latestVersion).key("download_url").value(downloadURL).endObject();
    return w.take();
}

std::string signalsAcceptedJson(const SignalBatch& batch) {
    JsonWriter w;
    // rejected is the tally that parseSignalsRequest kept. Both counts are widened to uint64_t
    // before writing.
    w.beginObject().key("accepted").value(std::uint64_t{batch.accepted.size()});
    w.key("rejected").value(std::uint64_t{batch.rejected}).endObject();
    return w.take();
}

}  // namespace qv::lookupd
