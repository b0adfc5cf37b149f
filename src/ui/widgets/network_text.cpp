#include "ui/widgets/network_text.h"

#include <fmt/format.h>

#include "base/quote.h"
#include "base/utf8.h"

namespace qv::ui {
namespace {

std::string escaped(char32_t cp) {
    switch (cp) {
        case '\a': return "\\a";
        case '\b': return "\\b";
        case '\f': return "\\f";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        case '\v': return "\\v";
        default:
            if (cp < 0x20 || cp == 0x7F) return fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
            return fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
    }
}

}  // namespace

QString networkText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto decoded = utf8::decode(text, pos);
        if (decoded.length == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[pos]));
            ++pos;
            continue;
        }
        if (isHiddenOrControl(decoded.codePoint)) out += escaped(decoded.codePoint);
        else out.append(text.substr(pos, decoded.length));
        pos += decoded.length;
    }
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

QString networkText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return networkText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString wrappableNetworkText(const QString& text, int run) {
    const QString shown = networkText(text);
    QString out;
    out.reserve(shown.size() + shown.size() / run);
    int unbroken = 0;
    for (const QChar ch : shown) {
        // A zero-width space: the escaping above shows every one that came
        // with the text, so these are only ever ours.
        if (unbroken >= run && !ch.isLowSurrogate()) {
            out += QChar(0x200B);
            unbroken = 0;
        }
        out += ch;
        unbroken = ch.isSpace() ? 0 : unbroken + 1;
    }
    return out;
}

QString networkParagraph(const QString& text, int most) { return wrappableNetworkText(shortenedText(text, most)); }

QString shortenedText(const QString& text, int most) {
    if (text.size() <= most) return text;
    qsizetype cut = most - 1;
    if (text.at(cut).isLowSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("…");
}

}  // namespace qv::ui
