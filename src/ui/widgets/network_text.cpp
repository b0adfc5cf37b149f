#include "ui/widgets/network_text.h"

#include "base/quote.h"

namespace qv::ui {

QString networkText(std::string_view text) {
    const std::string shown = escapeHiddenOrControl(text);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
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

// Cut once escaped: an escape is up to ten characters for one hidden one, so
// a cut before it would let invisible text grow past `most`.
QString networkParagraph(const QString& text, int most) {
    return wrappableNetworkText(shortenedText(networkText(text), most));
}

QString shortenedText(const QString& text, int most) {
    if (text.size() <= most) return text;
    qsizetype cut = most - 1;
    if (text.at(cut).isLowSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("…");
}

}  // namespace qv::ui
