/*
 * Checks which text is shown as a device's hint. For mDNS it is a preferred TXT value; for SSDP it
 * is the last part of the Server header. Both share one byte cap. Each table row goes through the
 * same call, and the row's info or header is attached to any failure message.
 */
#include "discover/hint_choice.h"

#include <gtest/gtest.h>

namespace qv::discover {
namespace {

// For _googlecast the fn= value beats md=. Elsewhere model= comes first, and an empty first model=
// blocks later ones, so am= is used next. For printers, model= beats ty= and ty= beats fn=. With
// no known key, the type without its leading underscore is shown.
TEST(HintChoice, MDNSPrefersModelThenFriendlyNameThenType) {
    const struct {
        const char* type;
        const char* info;
        const char* hint;
    } cases[] = {
        {"_googlecast._tcp", "id=1|md=ModelA|fn=Kitchen", "Kitchen"},
        {"_googlecast._tcp", "md=ModelA", "ModelA"},
        {"_airplay._tcp", "model=AppleTV5,3|fn=Den", "AppleTV5,3"},
        {"_raop._tcp", "model=|am=Speaker|model=Later", "Speaker"},
        {"_ipp._tcp", "txtvers=1|rp=printers/x", "ipp._tcp"},
        // A printer names its make and model in ty=.
        {"_ipp._tcp", "txtvers=1|ty=HL-L2350DW series|note=Office", "HL-L2350DW series"},
        {"_ipps._tcp", "fn=Upstairs|ty=LaserJet", "LaserJet"},
        {"_ipps._tcp", "model=M404|ty=LaserJet", "M404"},
        {"", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(bestMDNSHint(MDNSHint{"10.0.0.2", c.type, "x", c.info}), c.hint) << c.info;
    // The first fn= decides even when it is empty, so the later fn=x is ignored.
    EXPECT_EQ(extractTXTField("a=1|fn=|fn=x", "fn="), "");
}

TEST(HintChoice, SSDPUsesTheLastServerPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"Linux/3.14 UPnP/1.0, ExampleSDK/1.6", "ExampleSDK/1.6"},
        {"Linux, UPnP/1.0, UNSPECIFIED", ""},
        {"  MiniServer/2.0  ", "MiniServer/2.0"},
        {"A, ", ""},
        {"", ""},
    };
    for (auto [server, hint] : cases) {
        EXPECT_EQ(bestSSDPHint(SSDPHint{"10.0.0.3", server, "", "", ""}), hint) << server;
    }
}

// An 8 KB Server header or TXT value from a flood is no table cell.
TEST(HintChoice, LongHintsAreCutAtACharacterBoundary) {
    // A value of exactly kMaxHintBytes passes whole. Past that, the text is cut to kMaxHintBytes -
    // 3 bytes and the three-byte UTF-8 ellipsis is added, so the result is still kMaxHintBytes
    // bytes.
    const std::string exact(kMaxHintBytes, 'x');
    EXPECT_EQ(bestSSDPHint(SSDPHint{"10.0.0.3", "Linux, " + exact, "", "", ""}), exact);

    const auto cut = bestSSDPHint(SSDPHint{"10.0.0.3", "Linux, " + std::string(8192, 'y'), "", "", ""});
    EXPECT_EQ(cut, std::string(kMaxHintBytes - 3, 'y') + "\u2026");

    // "é" is two bytes: never split, so the cut text is one byte shorter.
    std::string accents;
    while (accents.size() < 300) accents += "\xC3\xA9";
    const auto model = bestMDNSHint(MDNSHint{"10.0.0.2", "_ipp._tcp", "x", "model=" + accents});
    EXPECT_EQ(model, accents.substr(0, kMaxHintBytes - 4) + "\u2026");
    EXPECT_EQ(bestMDNSHint(MDNSHint{"10.0.0.2", "_ipp._tcp", "x", "ty=" + accents}), model);
}

}  // namespace
}  // namespace qv::discover
