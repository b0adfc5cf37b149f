#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "discover/mdns.h"
#include "discover/mdns_collect.h"
#include "discover/mdns_message.h"
#include "dns_wire.h"

namespace qv::discover {
namespace {

using namespace dnswire;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> fields(const MDNSHint& h) { return {h.IP, h.ServiceType, h.Name, h.Info}; }

std::vector<std::vector<std::string>> collect(const std::vector<Bytes>& packets) {
    MDNSCollector collector(mdnsServiceTypes);
    for (const auto& p : packets) {
        if (auto records = parseMDNSResponse(p)) collector.add(*records);
    }
    std::vector<std::vector<std::string>> out;
    for (const auto& h : std::move(collector).finish()) out.push_back(fields(h));
    return out;
}

TEST(MDNSQuery, IsOneShotPTRQuestionWithoutUnicastBit) {
    const Bytes expected = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // ID 0, no flags, one question
                            4, '_', 'i', 'p', 'p', 4, '_', 't', 'c', 'p', 5, 'l', 'o', 'c', 'a', 'l', 0,
                            0, 12, 0, 1};  // PTR, class IN with the top bit clear
    EXPECT_EQ(mdnsQuery("_ipp._tcp.local"), expected);
}

TEST(MDNSResponse, QueriesAndGarbageAreNotResponses) {
    EXPECT_FALSE(parseMDNSResponse(mdnsQuery("_ipp._tcp.local")));
    EXPECT_FALSE(parseMDNSResponse(Bytes{0x00, 0x00, 0x84}));
    // Claims one answer it does not carry.
    EXPECT_FALSE(parseMDNSResponse(Bytes{0, 0, 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(MDNSCollector, FollowsPTRToSRVToAAndKeepsTXTOrder) {
    const auto instance = labels({"Living.Room \\ TV", "_googlecast", "_tcp", "local"});
    const auto packet = message(kResponse, {},
                                {ptr(name("_googlecast._tcp.local"), instance)},
                                {srv(instance, name("tv.local")), txt(instance, {"md=Chromecast", "fn=Living", "rs="}),
                                 a(name("tv.local"), {10, 0, 0, 5})});
    EXPECT_THAT(collect({packet}), ElementsAre(ElementsAre("10.0.0.5", "_googlecast._tcp",
                                                           "Living\\.Room \\\\ TV._googlecast._tcp.local",
                                                           "md=Chromecast|fn=Living|rs=")));
}

TEST(MDNSCollector, JoinsRecordsAcrossResponsesAndLetterCase) {
    const auto printer = name("Printer._IPP._tcp.local");
    const auto speaker = name("Speaker._hap._tcp.local");
    // The printer's address comes a response later, so the speaker completes first.
    const std::vector<Bytes> packets = {
        message(kResponse, {}, {ptr(name("_ipp._TCP.local"), printer), ptr(name("_hap._tcp.local"), speaker)},
                {srv(printer, name("PRN.local")), txt(printer, {"ty=Laser"}), srv(speaker, name("spk.local")),
                 txt(speaker, {"md=Hub"}), a(name("spk.local"), {10, 0, 0, 7})}),
        message(kResponse, {}, {a(name("prn.LOCAL"), {10, 0, 0, 6})}),
    };
    EXPECT_THAT(collect(packets),
                ElementsAre(ElementsAre("10.0.0.7", "_hap._tcp", "Speaker._hap._tcp.local", "md=Hub"),
                            ElementsAre("10.0.0.6", "_ipp._tcp", "Printer._IPP._tcp.local", "ty=Laser")));
}

TEST(MDNSCollector, DropsWhatHasNoIPv4AndWaitsForTXTUntilTheEnd) {
    const auto v6only = name("Six._ssh._tcp.local");
    const auto noTxt = name("Bare._ssh._tcp.local");
    const auto other = name("nas._device-info._tcp.local");
    const auto full = name("Full._ssh._tcp.local");
    const auto packet = message(
        kResponse, {},
        {ptr(name("_ssh._tcp.local"), v6only), ptr(name("_ssh._tcp.local"), noTxt),
         ptr(name("_device-info._tcp.local"), other), ptr(name("_ssh._tcp.local"), full)},
        {srv(v6only, name("six.local")), txt(v6only, {"a=1"}), aaaa(name("six.local")), srv(noTxt, name("bare.local")),
         a(name("bare.local"), {10, 0, 0, 8}), srv(other, name("nas.local")), txt(other, {"model=X"}),
         a(name("nas.local"), {10, 0, 0, 9}), srv(full, name("bare.local")), txt(full, {""})});
    EXPECT_THAT(collect({packet}), ElementsAre(ElementsAre("10.0.0.8", "_ssh._tcp", "Full._ssh._tcp.local", ""),
                                               ElementsAre("10.0.0.8", "_ssh._tcp", "Bare._ssh._tcp.local", "")));
}

TEST(MDNSCollector, OneHintPerInstanceOfATypeButEveryType) {
    const auto raop = name("TV._raop._tcp.local");
    const auto airplay = name("TV._airplay._tcp.local");
    const auto answer = message(kResponse, {}, {ptr(name("_raop._tcp.local"), raop), ptr(name("_airplay._tcp.local"), airplay)},
                                {srv(raop, name("tv.local")), txt(raop, {"am=X"}), srv(airplay, name("tv.local")),
                                 txt(airplay, {"model=Y"}), a(name("tv.local"), {10, 0, 0, 4})});
    EXPECT_THAT(collect({answer, answer}),
                ElementsAre(ElementsAre("10.0.0.4", "_raop._tcp", "TV._raop._tcp.local", "am=X"),
                            ElementsAre("10.0.0.4", "_airplay._tcp", "TV._airplay._tcp.local", "model=Y")));
}

}  // namespace
}  // namespace qv::discover
