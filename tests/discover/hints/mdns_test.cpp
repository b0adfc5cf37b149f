/*
 * Tests the mDNS path in three pieces: the PTR query that is sent, the parser that turns a
 * datagram into records, and the collector that joins PTR, SRV, TXT and A records per sender into
 * one hint per service instance. collect() feeds each parsed packet to a collector together with
 * its source address. It then reads the hints from finish(). Packets are built with dnswire, so
 * each test states exactly which bytes a responder sent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/core.h>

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

// Responses with the address each came from.
using Heard = std::vector<std::pair<Bytes, std::array<std::uint8_t, 4>>>;

// Packets that fail to parse are dropped. finish() is called on an rvalue, so the collector is
// used up here.
std::vector<std::vector<std::string>> collect(const Heard& packets) {
    MDNSCollector collector(mdnsServiceTypes);
    for (const auto& [p, sender] : packets) {
        if (auto records = parseMDNSResponse(p)) collector.add(*records, Ipv4::fromBytes(sender));
    }
    std::vector<std::vector<std::string>> out;
    for (const auto& h : std::move(collector).finish()) out.push_back(fields(h));
    return out;
}

// Names are written uncompressed. The class is plain IN, because a set top bit would ask for a
// unicast reply.
TEST(MDNSQuery, IsOneShotPTRQuestionWithoutUnicastBit) {
    const Bytes expected = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // ID 0, no flags, one question
                            4, '_', 'i', 'p', 'p', 4, '_', 't', 'c', 'p', 5, 'l', 'o', 'c', 'a', 'l', 0,
                            0, 12, 0, 1};  // PTR, class IN with the top bit clear
    EXPECT_EQ(mdnsQuery("_ipp._tcp.local"), expected);
}

// Three rejections: a query lacks the response flag, three bytes cannot hold the 12-byte header,
// and a header whose answer count is not backed by bytes fails as a whole.
TEST(MDNSResponse, QueriesAndGarbageAreNotResponses) {
    EXPECT_FALSE(parseMDNSResponse(mdnsQuery("_ipp._tcp.local")));
    EXPECT_FALSE(parseMDNSResponse(Bytes{0x00, 0x00, 0x84}));
    // Claims one answer it does not carry.
    EXPECT_FALSE(parseMDNSResponse(Bytes{0, 0, 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
}

// The DNS library keeps only the last TSIG record of a packet it reads whole
// and loses the earlier ones: read record by record, nothing leaks (the
// sanitizers' leak check fails the test otherwise).
TEST(MDNSResponse, RepeatedTSIGRecordsLeakNothing) {
    // Root owner (one zero byte), type 250, class 255, TTL 0 and a zero rdata length: 11 bytes in
    // all.
    const Bytes tsig = {0, 0, 250, 0, 255, 0, 0, 0, 0, 0, 0};  // root owner, no data
    // Header written by hand: flags 0x8400, one answer, and three additional records for the
    // TSIGs.
    Bytes packet = {0, 0, 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 3};
    const auto answer = message(kResponse, {}, {a(name("tv.local"), {10, 0, 0, 4})});
    // Skips the built message's 12-byte header and keeps only its single A record.
    packet.insert(packet.end(), answer.begin() + 12, answer.end());
    for (int i = 0; i < 3; ++i) packet.insert(packet.end(), tsig.begin(), tsig.end());
    const auto records = parseMDNSResponse(packet);
    ASSERT_TRUE(records);
    // Only the A record comes back; the TSIG records yield no entries.
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().address, Ipv4::fromBytes({10, 0, 0, 4}));
}

TEST(MDNSCollector, FollowsPTRToSRVToAAndKeepsTXTOrder) {
    // The first label holds a dot, spaces and a backslash. The expected Name escapes them as \.
    // and \\, and leaves the rest as sent.
    const auto instance = labels({"Living.Room \\ TV", "_googlecast", "_tcp", "local"});
    const auto packet = message(kResponse, {},
                                {ptr(name("_googlecast._tcp.local"), instance)},
                                {srv(instance, name("tv.local")), txt(instance, {"md=Chromecast", "fn=Living", "rs="}),
                                 a(name("tv.local"), {10, 0, 0, 5})});
    // ServiceType drops .local and the IP comes from the A record. Info joins the TXT strings with
    // '|' in their order, keeping the empty rs=.
    EXPECT_THAT(collect({{packet, {10, 0, 0, 5}}}), ElementsAre(ElementsAre("10.0.0.5", "_googlecast._tcp",
                                                           "Living\\.Room \\\\ TV._googlecast._tcp.local",
                                                           "md=Chromecast|fn=Living|rs=")));
}

// Matching ignores letter case: _TCP finds _tcp, and the SRV target PRN.local finds the A record
// for prn.LOCAL. ServiceType comes out in lower case, while Name keeps its case.
TEST(MDNSCollector, JoinsRecordsAcrossResponsesAndLetterCase) {
    const auto printer = name("Printer._IPP._tcp.local");
    const auto speaker = name("Speaker._hap._tcp.local");
    // The printer's address comes a response later, so the speaker completes first.
    const Heard packets = {
        {message(kResponse, {}, {ptr(name("_ipp._TCP.local"), printer)},
                 {srv(printer, name("PRN.local")), txt(printer, {"ty=Laser"})}),
         {10, 0, 0, 6}},
        {message(kResponse, {}, {ptr(name("_hap._tcp.local"), speaker)},
                 {srv(speaker, name("spk.local")), txt(speaker, {"md=Hub"}), a(name("spk.local"), {10, 0, 0, 7})}),
         {10, 0, 0, 7}},
        {message(kResponse, {}, {a(name("prn.LOCAL"), {10, 0, 0, 6})}), {10, 0, 0, 6}},
    };
    // Hints come out in the order they became complete, not in the order their PTR records
    // arrived.
    EXPECT_THAT(collect(packets),
                ElementsAre(ElementsAre("10.0.0.7", "_hap._tcp", "Speaker._hap._tcp.local", "md=Hub"),
                            ElementsAre("10.0.0.6", "_ipp._tcp", "Printer._IPP._tcp.local", "ty=Laser")));
}

// Any device can answer for any name: its answer counts only for itself.
TEST(MDNSCollector, ADeviceGivesHintsOnlyToItself) {
    const auto tv = name("TV._airplay._tcp.local");
    const auto real = message(kResponse, {}, {ptr(name("_airplay._tcp.local"), tv)},
                              {srv(tv, name("tv.local")), txt(tv, {"model=Real"}), a(name("tv.local"), {10, 0, 0, 4})});
    const auto forged =
        message(kResponse, {}, {ptr(name("_airplay._tcp.local"), tv)},
                {srv(tv, name("tv.local")), txt(tv, {"model=Forged"}), a(name("tv.local"), {10, 0, 0, 4})});
    // The forger answers first, with the TV's address and its own TXT.
    EXPECT_THAT(collect({{forged, {10, 0, 0, 66}}, {real, {10, 0, 0, 4}}}),
                ElementsAre(ElementsAre("10.0.0.4", "_airplay._tcp", "TV._airplay._tcp.local", "model=Real")));
    // Nor do another sender's records join the TV's.
    const auto txtOnly = message(kResponse, {}, {txt(tv, {"model=Forged"})});
    const auto withoutTxt = message(kResponse, {}, {ptr(name("_airplay._tcp.local"), tv)},
                                    {srv(tv, name("tv.local")), a(name("tv.local"), {10, 0, 0, 4})});
    EXPECT_THAT(collect({{txtOnly, {10, 0, 0, 66}}, {withoutTxt, {10, 0, 0, 4}}}),
                ElementsAre(ElementsAre("10.0.0.4", "_airplay._tcp", "TV._airplay._tcp.local", "")));
}

// A flood of unique instances from one sender: it keeps only its share, and
// a real device that answers after it still gets its hint.
TEST(MDNSCollector, AFloodKeepsItsShareAndCrowdsNoOneOut) {
    // Forty datagrams, each with 200 instances, all from one sender. Every instance needs a PTR,
    // an SRV and a TXT record.
    MDNSCollector collector(mdnsServiceTypes);
    const Ipv4 flooder = Ipv4::fromBytes({10, 0, 0, 66});
    for (int datagram = 0; datagram < 40; ++datagram) {
        std::vector<MDNSRecord> flood{{MDNSRecord::Type::A, "f.local", "", flooder, {}}};
        for (int i = 0; i < 200; ++i) {
            const auto instance = fmt::format("I{}-{}._ipp._tcp.local", datagram, i);
            flood.push_back({MDNSRecord::Type::PTR, "_ipp._tcp.local", instance, {}, {}});
            flood.push_back({MDNSRecord::Type::SRV, instance, "f.local", {}, {}});
            flood.push_back({MDNSRecord::Type::TXT, instance, "", {}, {"x=1"}});
        }
        collector.add(flood, flooder);
    }
    const auto tv = name("TV._airplay._tcp.local");
    const auto real = message(kResponse, {}, {ptr(name("_airplay._tcp.local"), tv)},
                              {srv(tv, name("tv.local")), txt(tv, {"model=Real"}), a(name("tv.local"), {10, 0, 0, 4})});
    collector.add(*parseMDNSResponse(real), Ipv4::fromBytes({10, 0, 0, 4}));

    const auto hints = std::move(collector).finish();
    ASSERT_FALSE(hints.empty());
    // Each instance takes three records, so at most a third of the per-sender record cap becomes
    // hints. The one extra is the real TV.
    EXPECT_LE(hints.size(), kMDNSRecordsPerSender / 3 + 1);
    // The TV was added last yet still gets its hint.
    EXPECT_EQ(fields(hints.back()),
              (std::vector<std::string>{"10.0.0.4", "_airplay._tcp", "TV._airplay._tcp.local", "model=Real"}));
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
    // Full, whose TXT holds one empty string, is complete at once and comes first. Bare never gets
    // a TXT, so it appears only at finish() with empty Info. Both resolve through bare.local.
    EXPECT_THAT(collect({{packet, {10, 0, 0, 8}}}),
                ElementsAre(ElementsAre("10.0.0.8", "_ssh._tcp", "Full._ssh._tcp.local", ""),
                            ElementsAre("10.0.0.8", "_ssh._tcp", "Bare._ssh._tcp.local", "")));
}

TEST(MDNSCollector, OneHintPerInstanceOfATypeButEveryType) {
    const auto raop = name("TV._raop._tcp.local");
    const auto airplay = name("TV._airplay._tcp.local");
    const auto answer = message(kResponse, {}, {ptr(name("_raop._tcp.local"), raop), ptr(name("_airplay._tcp.local"), airplay)},
                                {srv(raop, name("tv.local")), txt(raop, {"am=X"}), srv(airplay, name("tv.local")),
                                 txt(airplay, {"model=Y"}), a(name("tv.local"), {10, 0, 0, 4})});
    // The packet is heard twice, yet each instance yields one hint. The two types on one host each
    // yield their own.
    EXPECT_THAT(collect({{answer, {10, 0, 0, 4}}, {answer, {10, 0, 0, 4}}}),
                ElementsAre(ElementsAre("10.0.0.4", "_raop._tcp", "TV._raop._tcp.local", "am=X"),
                            ElementsAre("10.0.0.4", "_airplay._tcp", "TV._airplay._tcp.local", "model=Y")));
}

}  // namespace
}  // namespace qv::discover
