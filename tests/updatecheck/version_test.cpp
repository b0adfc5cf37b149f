/*
 * Tests parseVersion on the shapes of text the version service may send, and tests IsNewer's
 * comparison against a current version.
 */
#include "updatecheck/version.h"

#include <gtest/gtest.h>

namespace qv::updatecheck {
namespace {

TEST(Version, ParsesLikeTheServiceWritesIt) {
    const struct {
        const char* text;
        Version expected;
    } cases[] = {
        {"1.1.0", {1, 1, 0}},     {"v2.0.0", {2, 0, 0}},   {"V9.0.0", {0, 0, 0}},  {"vv1.0.0", {0, 0, 0}},
        {"1.2", {1, 2, 0}},       {"7", {7, 0, 0}},        {"", {0, 0, 0}},        {"1.2.0-beta", {1, 2, 0}},
        {"1.2.3.4", {1, 2, 0}},   {"+1.-2.+3", {1, -2, 3}}, {"1.x.3", {1, 0, 3}},  {"+-1.2.3", {0, 2, 3}},
        {" 1.2.3", {0, 2, 3}},    {"1..3", {1, 0, 3}},     {"99999999999999999999.1.1", {0, 1, 1}},
    };
    // From these cases: one lower-case v may lead, and the text splits into at most three dot
    // parts. Each part is read alone with a sign allowed, and a part that fails or overflows reads
    // as zero.
    for (const auto& c : cases) EXPECT_EQ(parseVersion(c.text), c.expected) << c.text;
}

TEST(Version, NewerComparesMajorThenMinorThenPatch) {
    const struct {
        const char* latest;
        bool newer;
    } cases[] = {
        {"1.1.0", false}, {"1.1.1", true},  {"1.2", true},        {"v2.0.0", true},  {"1.10.0", true},
        {"1.0.9", false}, {"0.9.9", false}, {"1.2.0-beta", true}, {"V9.0.0", false}, {"v1.1.0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNewer(c.latest, "1.1.0"), c.newer) << c.latest;
}

}  // namespace
}  // namespace qv::updatecheck
