#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::lookupd {

// Appends compact JSON to a string, for the service's answers: much cheaper
// than building a document first. Strings come out as jsonText writes them:
// invalid UTF-8 becomes U+FFFD, and "<", ">", "&", U+2028 and U+2029 are
// escaped. The caller keeps the structure valid (keys inside objects, commas
// are placed by the writer).
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& valueOrNull(const std::optional<std::string>& text);
    JsonWriter& value(bool flag);
    JsonWriter& value(std::uint64_t number);
    JsonWriter& null();

    std::string take() { return std::move(out_); }

private:
    void separate();
    void string(std::string_view text);

    std::string out_;
    bool needComma_ = false;
};

}  // namespace qv::lookupd
