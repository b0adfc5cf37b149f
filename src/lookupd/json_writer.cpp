/*
 * Appends compact JSON to out_ one token at a time, and needComma_ alone tracks whether the next
 * item needs a comma. Every value, key or opening bracket calls separate() first. key() and the
 * openings then clear the flag so that what follows gets no comma, and the closings set it. For
 * example beginObject, key("a"), value(true), key("b"), null(), endObject gives
 * {"a":true,"b":null}.
 */
#include "lookupd/json_writer.h"

#include <fmt/core.h>

#include "base/utf8.h"

namespace qv::lookupd {

void JsonWriter::separate() {
    if (needComma_) out_ += ',';
    needComma_ = true;
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_ += '{';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_ += '[';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    string(name);
    out_ += ':';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    string(text);
    return *this;
}

JsonWriter& JsonWriter::valueOrNull(const std::optional<std::string>& text) {
    return text ? value(std::string_view(*text)) : null();
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t number) {
    separate();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

void JsonWriter::string(std::string_view text) {
    out_ += '"';
    // ASCII bytes are handled one at a time, while bytes from 0x80 up are decoded as UTF-8. A zero
    // decoded length counts as invalid: U+FFFD is written in place of that single byte, and
    // decoding resumes at the next one.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const auto decoded = utf8::decode(text, i);
            if (decoded.length == 0) {
                out_ += "\xEF\xBF\xBD";
                ++i;
            } else if (decoded.codePoint == 0x2028 || decoded.codePoint == 0x2029) {
                out_ += decoded.codePoint == 0x2028 ? "\\u2028" : "\\u2029";
                i += decoded.length;
            } else {
                out_.append(text.substr(i, decoded.length));
                i += decoded.length;
            }
            continue;
        }
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            default:
                if (c < 0x20 || c == '<' || c == '>' || c == '&') {
                    out_ += fmt::format("\\u{:04x}", c);
                } else {
                    out_ += static_cast<char>(c);
                }
        }
        ++i;
    }
    out_ += '"';
}

}  // namespace qv::lookupd
