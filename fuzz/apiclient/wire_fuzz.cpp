// The service's answers are outside input: decoding any bytes must return a
// value or an error, never crash or throw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apiclient/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)qv::apiclient::decodeResult(body);
    (void)qv::apiclient::decodeResults(body);
    (void)qv::apiclient::apiErrorText(body, "lookup.example.com");
    return 0;
}
