/*
 * Tests the wire-format parsers and writers by calling them directly on literal JSON text and
 * comparing their results. `parseBatchRequest` must return the address texts unchanged or an error
 * whose message matches exactly. `parseExtractRequest` returns only the "text" string.
 * `parseSignalsRequest` keeps valid entries and counts the rest, failing only on a malformed
 * batch. `resultJson`, `errorJson` and `versionJson` are checked for escaping, member order and
 * nulls.
 */
#include "lookupd/wire.h"

#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qv::lookupd {
namespace {

// Builds {"macs":[...]} with n distinct addresses, the last group being i in two hex digits (i =
// 10 gives "00:00:00:00:00:0a"). With 100 and 101 it lands on both sides of the batch limit.
std::string macsBody(std::size_t n) {
    nlohmann::json macs = nlohmann::json::array();
    for (std::size_t i = 0; i < n; ++i) macs.push_back(fmt::format("00:00:00:00:00:{:02x}", i));
    return nlohmann::json{{"macs", macs}}.dump();
}

TEST(Wire, BatchRequests) {
    // Single addresses are not validated here: "x" and "" pass through, and the unknown member
    // "extra" is ignored.
    auto ok = parseBatchRequest(R"({"macs": ["aa:bb:cc:dd:ee:ff", "x", ""], "extra": 1})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (std::vector<std::string>{"aa:bb:cc:dd:ee:ff", "x", ""}));
    EXPECT_EQ(parseBatchRequest(R"({"macs": []})")->size(), 0u);
    EXPECT_EQ(parseBatchRequest(macsBody(100))->size(), 100u);

    // Each body is paired with the exact error text it must produce, so rewording a parser message
    // breaks this table. In the nesting rows the object plus eight arrays is nine levels and is
    // refused. With seven arrays it is eight levels, which passes the depth check but fails the
    // shape check.
    const struct {
        std::string body;
        const char* message;
    } bad[] = {
        {macsBody(101), "\"macs\" holds 101 addresses; at most 100 are allowed"},
        {"", "request body is not valid JSON"},
        {R"({"macs": ["a",)", "request body is not valid JSON"},
        {"[\"aa:bb:cc:dd:ee:ff\"]", "request body must be a JSON object"},
        {R"({"mac": ["aa"]})", "\"macs\" must be an array of MAC address texts"},
        {R"({"macs": "aa:bb:cc:dd:ee:ff"})", "\"macs\" must be an array of MAC address texts"},
        {R"({"macs": ["aa", 5]})", "\"macs\" must be an array of MAC address texts"},
        {"{\"macs\": [\"\xff\"]}", "request body is not valid JSON"},
        // Refused at the ninth level, before the brackets cost memory.
        {std::string(100000, '['), "request body nests deeper than 8 levels"},
        {R"({"macs": [[[[[[[["a"]]]]]]]]})", "request body nests deeper than 8 levels"},
        {R"({"macs": [[[[[[["a"]]]]]]]})", "\"macs\" must be an array of MAC address texts"},
    };
    // The failure output shows only 40 characters of the body, so the 100000-bracket case stays
    // readable.
    for (const auto& c : bad) {
        const auto r = parseBatchRequest(c.body);
        ASSERT_FALSE(r) << c.body.substr(0, 40);
        EXPECT_EQ(r.error().message(), c.message);
    }
}

TEST(Wire, ExtractRequests) {
    // The text is returned exactly as sent; a non-string, missing or null "text", or a body that
    // is not JSON, fails.
    EXPECT_EQ(*parseExtractRequest(R"({"text": "lladdr aa:bb:cc:dd:ee:ff"})"), "lladdr aa:bb:cc:dd:ee:ff");
    for (const char* body : {R"({"text": 1})", R"({})", "text", R"({"text": null})"}) {
        EXPECT_FALSE(parseExtractRequest(body)) << body;
    }
}

// Of 11 entries, 3 are accepted. The rest are rejected for a lower-case, dashed or four-group OUI,
// an unknown category or source, or a missing source. 3A:22:FB and F6:BD:9E differ from accepted
// prefixes only in the 0x02 bit of the first octet and are rejected. 01:00:5E, with 0x01 set, is
// accepted.
TEST(Wire, SignalsAreCheckedOneByOne) {
    const auto batch = parseSignalsRequest(R"({"signals": [
        {"oui": "3C:22:FB", "category": "mobile", "source": "api"},
        {"oui": "F4:BD:9E", "category": "smart_device", "source": "local_generic", "extra": true},
        {"oui": "3c:22:fb", "category": "mobile", "source": "api"},
        {"oui": "3C-22-FB", "category": "mobile", "source": "api"},
        {"oui": "3C:22:FB:00", "category": "mobile", "source": "api"},
        {"oui": "3C:22:FB", "category": "phone", "source": "api"},
        {"oui": "3C:22:FB", "category": "tablet", "source": "none"},
        {"oui": "3C:22:FB", "category": "computer"},
        {"oui": "3A:22:FB", "category": "computer", "source": "api"},
        {"oui": "F6:BD:9E", "category": "computer", "source": "api"},
        {"oui": "01:00:5E", "category": "computer", "source": "api"}
    ]})");
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->accepted.size(), 3u);
    EXPECT_EQ(batch->accepted[1].oui, "F4:BD:9E");
    EXPECT_EQ(batch->accepted[1].category, "smart_device");
    EXPECT_EQ(batch->accepted[1].source, "local_generic");
    EXPECT_EQ(batch->accepted[2].oui, "01:00:5E");
    // 11 entries minus 3 accepted gives 8; bad entries are counted, not fatal.
    EXPECT_EQ(batch->rejected, 8u);

    // The whole batch fails only when the body or "signals" has the wrong shape, or an element is
    // not an object. This is why [{}, "x"] fails even though {} alone would only be counted as
    // rejected.
    for (const char* body : {"", "{}", R"({"signals": {}})", R"({"signals": [1]})", R"({"signals": [{}, "x"]})"}) {
        EXPECT_FALSE(parseSignalsRequest(body)) << body;
    }
}

TEST(Wire, ResultKeepsTheClientsFieldsAndNulls) {
    Result r;
    r.input = "in<put>\xff";
    r.organization = "";
    r.explanation = "q\"b\\s\n\t\x01\x1f<>& \u00e9\u2028\u2029\U0001F600";
    const auto text = resultJson(r);
    // Markup characters and the JavaScript line separators never appear raw.
    for (const char* raw : {"<", ">", "&", "\u2028", "\u2029", "\x01"}) {
        EXPECT_EQ(text.find(raw), std::string::npos) << raw;
    }
    // ordered_json keeps members in written order, so the key list below checks the serialisation
    // order.
    const auto json = nlohmann::ordered_json::parse(text);
    // The escaped explanation parses back to the original bytes, so every escape is valid JSON.
    EXPECT_EQ(json["explanation"], r.explanation);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    // All 18 members are written even when unset.
    EXPECT_EQ(keys, (std::vector<std::string>{"input", "mac", "valid", "registered", "oui", "matched_prefix",
                                              "organization", "country", "block_type", "explanation", "registry",
                                              "device", "virtualization", "special_use", "randomization", "vendor",
                                              "local_vendor_derivation", "error"}));
    EXPECT_EQ(json["input"], "in<put>\xEF\xBF\xBD");  // invalid UTF-8 replaced, never a failure
    EXPECT_EQ(json["organization"], "");  // present but empty differs from null
    EXPECT_TRUE(json["country"].is_null());
    EXPECT_TRUE(json["registry"].is_null());
    // An unset device still serialises as an object with category "unknown" and confidence "none".
    EXPECT_EQ(json["device"], (nlohmann::ordered_json{{"category", "unknown"}, {"confidence", "none"}}));
    EXPECT_EQ(json["local_vendor_derivation"]["detected"], false);

    // Output is compact, with no spaces, and inner quotes are backslash-escaped.
    EXPECT_EQ(errorJson("bad \"x\"", "id1"), R"({"error":"bad \"x\"","request_id":"id1"})");
    EXPECT_EQ(versionJson("1.2.0", "https://example.test/d"),
              R"({"latest_version":"1.2.0","download_url":"https://example.test/d"})");
}

}  // namespace
}  // namespace qv::lookupd
