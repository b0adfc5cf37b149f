// Request bodies of every endpoint, request targets, and MAC texts as the
// lookup path carries them: any bytes give a value or an error, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vendordb/mac_address.h"
#include "lookupd/request_target.h"
#include "lookupd/wire.h"

using namespace qv::lookupd;
using namespace qv::vendordb;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto macs = parseBatchRequest(body)) {
        if (macs->size() > kMaxBatch) std::abort();
        for (const auto& mac : *macs) {
            if (const auto parsed = parseMac(mac); parsed && parseMac(formatMac(*parsed)) != parsed) std::abort();
        }
    }
    (void)parseExtractRequest(body);
    if (const auto batch = parseSignalsRequest(body)) {
        for (const auto& s : batch->accepted) {
            if (s.oui.size() != 8) std::abort();
        }
    }
    (void)parseMac(body);
    // Decoding only ever shortens a request target.
    if (decodedPath(body).size() > body.size()) std::abort();
    return 0;
}
