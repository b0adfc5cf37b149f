#include "base/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qv {
namespace {

TEST(JsonText, EscapesMarkupAndSeparatorsAndRepairsUTF8) {
    nlohmann::ordered_json value;
    value["b<>&"] = "<script>&\xE2\x80\xA8\xE2\x80\xA9";
    value["a"] = std::string("ok\xff", 3);
    EXPECT_EQ(jsonText(value), R"({"b\u003c\u003e\u0026":"\u003cscript\u003e\u0026\u2028\u2029","a":"ok)"
                               "\xEF\xBF\xBD\"}");
}

TEST(JsonText, IndentsOneElementPerLine) {
    nlohmann::ordered_json value{{"devices", nlohmann::ordered_json::array({1, 2})}, {"none", nlohmann::json::array()}};
    EXPECT_EQ(jsonText(value, 2), "{\n  \"devices\": [\n    1,\n    2\n  ],\n  \"none\": []\n}");
}

}  // namespace
}  // namespace qv
