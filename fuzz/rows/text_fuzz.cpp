// Names, hints and search text come from the network and the user: the text
// helpers must hold their promises on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devicekind/classify.h"
#include "rows/identity.h"
#include "rows/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto trimmed = qv::rows::trimSpace(text);
    if (trimmed.data() < text.data() || trimmed.data() + trimmed.size() > text.data() + text.size()) std::abort();

    // The ASCII fast path must agree with searching the lower-cased text.
    const std::string lower = qv::rows::lowerText(text);
    const auto query = std::string_view(lower).substr(lower.size() / 3, 4);
    if (!qv::rows::containsLowered(text, query)) std::abort();

    const std::string tokens = qv::devicekind::tokenizeText(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const char c = tokens[i];
        const bool token = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!token && (c != ' ' || i == 0 || i + 1 == tokens.size() || tokens[i - 1] == ' ')) std::abort();
    }
    (void)qv::devicekind::Classify(text, text, text);
    (void)qv::rows::canonicalMAC(text);
    return 0;
}
