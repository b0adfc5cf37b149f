/*
 * Checks the device classifier. tokenizeText lower-cases ASCII and turns each run of separators or
 * other bytes into one space. splitLabel cuts a "kind (confidence)" label. Classify weighs the
 * label's kind against whole-word matches in the hostname and hint, and reports which source
 * decided. FromLabel must give the same kind.
 */
#include "devicekind/classify.h"

#include <gtest/gtest.h>

namespace qv::devicekind {
namespace {

TEST(DeviceKind, Tokenize) {
    EXPECT_EQ(tokenizeText("Johns-iPad.local "), "johns ipad local");
    EXPECT_EQ(tokenizeText("  __Galaxy_S23--Ultra__ "), "galaxy s23 ultra");
    EXPECT_EQ(tokenizeText("caf\xC3\xA9\xE2\x80\xA2tv"), "caf tv");  // non-ASCII separates
    EXPECT_EQ(tokenizeText("\xE2\x84\xAAindle \xC4\xB0PAD"), "kindle ipad");  // lower case of these is ASCII
    EXPECT_EQ(tokenizeText("a\xFF" "b"), "a b");
    EXPECT_EQ(tokenizeText(" -. "), "");
}

// The label is cut at the first " ("; one closing parenthesis is dropped if present, so inner
// parentheses stay in the confidence part.
TEST(DeviceKind, SplitLabel) {
    using Pair = std::pair<std::string_view, std::string_view>;
    EXPECT_EQ(splitLabel("smartphone (high)"), Pair("smartphone", "high"));
    EXPECT_EQ(splitLabel("smartphone ()"), Pair("smartphone", ""));
    EXPECT_EQ(splitLabel("printer"), Pair("printer", ""));
    EXPECT_EQ(splitLabel("smart tv (low"), Pair("smart tv", "low"));
    EXPECT_EQ(splitLabel("a (b) (c)"), Pair("a", "b) (c"));
}

TEST(DeviceKind, Classify) {
    struct Case {
        const char* label;
        const char* hostname;
        const char* hint;
        Kind kind;
        Source source;
    };
    // A specific local name overrides even a high-confidence label, while a generic local word
    // overrides only "low". The label's kind is matched case-sensitively, and an unrecognised kind
    // reads as Smart. Matching works on whole tokens, so a bare model code, a fused word or a word
    // with an extra letter matches nothing.
    const Case cases[] = {
        {"", "", "", Kind::Computer, Source::None},
        {"computer (high)", "Johns-iPad", "", Kind::Tablet, Source::LocalSpecific},
        {"computer (high)", "living-room-tablet", "", Kind::Computer, Source::API},
        {"computer (low)", "living-room-tablet", "", Kind::Tablet, Source::LocalGeneric},
        {"computer (medium)", "living-room-tablet", "", Kind::Computer, Source::API},  // only "low" yields
        {"smartphone (medium)", "", "android", Kind::Mobile, Source::API},
        {"", "living-room-tablet", "", Kind::Tablet, Source::LocalGeneric},
        {"smartphone (medium)", "desk", "", Kind::Mobile, Source::API},
        {"tablet (high)", "", "", Kind::Tablet, Source::API},
        {"printer (high)", "", "", Kind::Smart, Source::API},
        {"smartphone ()", "", "", Kind::Mobile, Source::API},
        {"smartphone (low)", "", "", Kind::Mobile, Source::API},
        {"Smartphone (high)", "", "", Kind::Smart, Source::API},
        {"", "galaxy-s23", "", Kind::Mobile, Source::LocalSpecific},
        {"", "s23", "", Kind::Computer, Source::None},
        {"", "s23-ultra", "", Kind::Mobile, Source::LocalSpecific},
        {"", "pixel7", "", Kind::Mobile, Source::LocalSpecific},
        {"tablet (high)", "ipadmini", "", Kind::Tablet, Source::API},
        {"", "ipadmini", "", Kind::Computer, Source::None},
        {"", "stablet", "", Kind::Computer, Source::None},
        // The hint counts too, and tablets are tested before phones.
        {"", "Johns-iPad", "_companion-link phone", Kind::Tablet, Source::LocalSpecific},
        {"", "host", "Android_5A1B", Kind::Mobile, Source::LocalGeneric},
        {"computer (high)", "my-phone", "", Kind::Computer, Source::API},
        {"", "moto-g84", "", Kind::Mobile, Source::LocalSpecific},
        {"", "HUAWEI-MatePad-11", "", Kind::Tablet, Source::LocalSpecific},
        {"", "Mate-20-Pro", "", Kind::Mobile, Source::LocalSpecific},
        {"", "cell phone", "", Kind::Mobile, Source::LocalGeneric},
        {"", "galaxy", "tab", Kind::Tablet, Source::LocalGeneric},  // "galaxy" + " " + "tab"
        // A generic tablet word beats a specific phone name.
        {"", "Galaxy-Tab-S10-Ultra", "", Kind::Tablet, Source::LocalGeneric},
        {"", "Redmi-Pad", "", Kind::Tablet, Source::LocalGeneric},
        {"smart speaker (high)", "echo", "", Kind::Smart, Source::API},
        {"unknown", "", "", Kind::Smart, Source::API},  // the row model never builds this label
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " | " + c.hostname + " | " + c.hint);
        const auto got = Classify(c.label, c.hostname, c.hint);
        EXPECT_EQ(got.kind, c.kind);
        // Sources are compared as their texts so a failure prints readable names.
        EXPECT_EQ(sourceText(got.source), sourceText(c.source));
        EXPECT_EQ(FromLabel(c.label, c.hostname, c.hint), c.kind);
    }
}

// These texts are the source values that community reports carry.
TEST(DeviceKind, SourceTextsAndKindValuesAreStable) {
    EXPECT_EQ(sourceText(Source::None), "none");
    EXPECT_EQ(sourceText(Source::API), "api");
    EXPECT_EQ(sourceText(Source::LocalSpecific), "local_specific");
    EXPECT_EQ(sourceText(Source::LocalGeneric), "local_generic");
    // Smart is pinned at 3, so reordering Kind would change this value.
    EXPECT_EQ(static_cast<int>(Kind::Smart), 3);
}

}  // namespace
}  // namespace qv::devicekind
