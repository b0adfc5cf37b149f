// An answer made on this computer is the answer the service would send for
// the same registry: the same record as the client decodes from the wire.
#include <gtest/gtest.h>

#include <filesystem>

#include "apiclient/local_answer.h"
#include "apiclient/wire.h"
#include "lookupd/wire.h"
#include "vendordb/installed.h"

namespace qv::apiclient {
namespace {

TEST(LocalAnswer, EqualsTheServicesAnswerOverTheWire) {
    const auto local = vendordb::LocalVendors::load({std::filesystem::path(QV_LOOKUPD_FIXTURES) / "ieee"});
    ASSERT_TRUE(local) << local.error().message();
    // A block of each size, a private listing, a VM, a randomised address
    // with a derived vendor, special use, an unknown prefix, not a MAC.
    for (const char* mac : {"f4:bd:9e:12:34:56", "70B3D5F2F001", "74:1a:e0:90:00:01", "0050.c27d.5abc",
                            "52:54:00:12:34:56", "f6:bd:9e:12:34:56", "01:00:5e:00:00:fb", "12:34:56:78:9a:bc",
                            "00:11:22:33:44:55", "not a mac"}) {
        const vendordb::Result analyzed = (*local)->analyze(mac);
        const auto decoded = decodeResult(lookupd::resultJson(analyzed));
        ASSERT_TRUE(decoded) << decoded.error().message();
        EXPECT_EQ(fromLocal(analyzed), *decoded) << mac;
    }
}

}  // namespace
}  // namespace qv::apiclient
