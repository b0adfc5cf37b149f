#include "base/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qv {
namespace {

TEST(JsonText, EscapesMarkupAndSeparatorsAndRepairsUTF8) {
    nlohmann::ordered_json value;
    value["b<>&"] = "<script>&\xE2\x80\xA8\xE2\x80\xA9";
    // A lone 0xff byte is not valid UTF-8, so the output carries the three-byte replacement
    // sequence in its place rather than failing.
    value["a"] = std::string("ok\xff", 3);
    EXPECT_EQ(jsonText(value), R"({"b\u003c\u003e\u0026":"\u003cscript\u003e\u0026\u2028\u2029","a":"ok)"
                               "\xEF\xBF\xBD\"}");
}

TEST(JsonText, EscapesControlsAndHiddenCharactersAndStaysValid) {
    const std::string hostile =
        "a\x7f\xC2\x9b" "31m\xE2\x80\xAEtxt\xE2\x80\x8B\xEF\xBB\xBF\xC2\xAD\xF3\xA0\x81\xBF caf\xC3\xA9";
    const std::string text = jsonText(nlohmann::json{{"v", hostile}});
    // Visible non-ASCII, such as the accented letter, stays as raw UTF-8, while a code point above
    // the BMP is escaped as a surrogate pair.
    EXPECT_EQ(text, R"({"v":"a\u007f\u009b31m\u202etxt\u200b\ufeff\u00ad\udb40\udc7f caf)" "\xC3\xA9\"}");
    // Parsing the escaped text must give back the exact input bytes, so escaping changes only how
    // characters are spelled.
    EXPECT_EQ(nlohmann::json::parse(text)["v"], hostile);
}

TEST(JsonText, IndentsOneElementPerLine) {
    nlohmann::ordered_json value{{"devices", nlohmann::ordered_json::array({1, 2})}, {"none", nlohmann::json::array()}};
    // An empty array stays on one line as [].
    EXPECT_EQ(jsonText(value, 2), "{\n  \"devices\": [\n    1,\n    2\n  ],\n  \"none\": []\n}");
}

}  // namespace
}  // namespace qv
