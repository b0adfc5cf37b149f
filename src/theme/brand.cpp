/*
 * Holds the brand's light and dark colour tables and its sizes, and applies them to a
 * QApplication. The chosen Variant lives in an atomic. isDark turns it, or the desktop's
 * preference under System, into the table column that color() reads. Names missing from the table
 * fall back to a matching QPalette role of Qt's palette. reapply puts the application on a
 * Fusion-based proxy style once, then sets font, palette and style sheet for the current variant.
 */
#include "theme/brand.h"

#include <QApplication>
#include <QMetaEnum>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

#include <array>
#include <atomic>
#include <charconv>
#include <string>

#include "theme/fonts.h"
#include "theme/style_sheet.h"
#include "theme/system_scheme.h"

namespace qv::theme {
namespace {

// Stored as an int in a std::atomic; starts at System.
std::atomic<int> current{static_cast<int>(Variant::System)};

struct Entry {
    std::string_view name;
    QColor light;
    QColor dark;
};

// Opaque colour from a "#RRGGBB" literal.
QColor hex(std::string_view text) { return hexAlpha(text, 255); }

// Built on first use, which is before any window exists.
const std::array<Entry, 27>& table() {
    static const std::array<Entry, 27> entries{{
        {"background", hex("#F8F9FA"), hex("#131B25")},
        {"foreground", hex("#202731"), hex("#EDF2F7")},
        {"primary", hex("#BD3F22"), hex("#FF9876")},
        {"button", hex("#FFFFFF"), hex("#1C2734")},
        {"foregroundOnPrimary", hex("#FFFFFF"), hex("#241B17")},
        {"hover", hexAlpha("#FF5A1F", 34), hexAlpha("#FF5A1F", 36)},
        {"focus", hexAlpha("#FF5A1F", 51), hexAlpha("#FF5A1F", 61)},
        {"selection", hex("#FBECE6"), hex("#3C2B28")},
        {"success", hex("#1F7A5C"), hex("#42B58A")},
        {"error", hex("#C0392B"), hex("#F17868")},
        {"warning", hex("#B8860B"), hex("#E2B14D")},
        {"disabled", hex("#606B78"), hex("#A6B2BF")},
        {"placeholder", hex("#606B78"), hex("#A6B2BF")},
        {"inputBackground", hex("#FFFFFF"), hex("#192430")},
        {"inputBorder", hex("#DFE4E9"), hex("#30404F")},
        {"separator", hex("#DFE4E9"), hex("#30404F")},
        {"scrollBar", hexAlpha("#202731", 64), hexAlpha("#EDF2F7", 56)},
        {"shadow", hexAlpha("#202731", 34), hexAlpha("#000000", 64)},
        {"menuBackground", hex("#F0F2F4"), hex("#101822")},
        {"overlayBackground", hex("#FFFFFF"), hex("#192430")},
        {"headerBackground", hex("#F0F2F4"), hex("#101822")},
        {"quorvalanScanProgressTrack", hex("#FFFFFF"), hex("#1C2734")},
        {"quorvalanScanProgressFill", hex("#EEEAE5"), hex("#344555")},
        {"quorvalanPositiveText", hex("#21714E"), hex("#8ED9B2")},
        {"quorvalanPositiveSurface", hex("#EAF5EE"), hex("#19372D")},
        {"quorvalanUncertainText", hex("#886011"), hex("#ECC479")},
        {"quorvalanUncertainSurface", hex("#FFF5DC"), hex("#3B3220")},
    }};
    return entries;
}

// Linear search over the entries; null when the name is not there.
const Entry* find(std::string_view name) {
    for (const Entry& e : table()) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

// Qt's own palette for a variant, before the brand colours go on top.
QPalette basePalette(bool dark) {
    const Entry* button = find("button");
    const Entry* window = find("background");
    return dark ? QPalette(button->dark, window->dark) : QPalette(button->light, window->light);
}

// Fusion on every desktop, with table rows that open on a double click even
// where the desktop activates items on a single one (selecting a row would
// otherwise open its details).
class BrandStyle final : public QProxyStyle {
public:
    BrandStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_ItemView_ActivateItemOnSingleClick) return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// Puts the application on the brand style once. The style is remembered
// rather than read back: with a style sheet set, app.style() is the sheet's
// proxy.
void useFusion(QApplication& app) {
    static QPointer<QStyle> style;
    // A QPointer turns null if the style is destroyed, so a later call installs a new one rather
    // than keeping a dangling pointer.
    if (style) return;
    style = new BrandStyle;
    app.setStyle(style);
}

QColor fallback(std::string_view name, bool dark) {
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const std::string key(name);
    for (int i = 0; i < roles.keyCount(); ++i) {
        // Compared case-insensitively, so "link" and "Link" both match QPalette::Link; the colour
        // then comes from basePalette, not from the brand colours that palette() sets.
        if (qstricmp(roles.key(i), key.c_str()) == 0) {
            return basePalette(dark).color(static_cast<QPalette::ColorRole>(roles.value(i)));
        }
    }
    return {};
}

}  // namespace

Variant parseVariant(std::string_view text) {
    if (text == "dark") return Variant::Dark;
    if (text == "light") return Variant::Light;
    return Variant::System;
}

std::string_view variantString(Variant variant) {
    switch (variant) {
    case Variant::Light: return "light";
    case Variant::Dark: return "dark";
    // Covers System and any value outside the enum.
    default: return "system";
    }
}

Variant currentVariant() { return static_cast<Variant>(current.load()); }

bool isDark() {
    switch (currentVariant()) {
    case Variant::Light: return false;
    case Variant::Dark: return true;
    // Asked on every call, so a desktop change shows at the next reapply while following the
    // system.
    default: return systemPrefersDark();
    }
}

QColor color(std::string_view name) { return color(name, isDark()); }

QColor color(std::string_view name, bool dark) {
    // The brand table is searched first, so "button" gives the brand colour even though it would
    // also match QPalette::Button.
    if (const Entry* e = find(name)) return dark ? e->dark : e->light;
    return fallback(name, dark);
}

float size(std::string_view name) {
    struct Size {
        std::string_view name;
        float value;
    };
    static constexpr std::array<Size, 14> sizes{{
        {"padding", 8},
        {"cardRadius", kPanelRadius},
        {"dialogRadius", kPanelRadius},
        {"menuRadius", kControlRadius},
        {"inputRadius", kControlRadius},
        {"popupRadius", kControlRadius},
        {"buttonRadius", kControlRadius},
        {"selectionRadius", kControlRadius},
        // Defaults of the stock widgets for names the brand leaves alone.
        {"innerPadding", 8},
        {"text", 14},
        {"helperText", 11},
        {"headingText", 24},
        {"separatorThickness", 1},
        {"inlineIcon", 20},
    }};
    // Linear search; a name in neither group, e.g. "gap", gives 0.
    for (const Size& s : sizes) {
        if (s.name == name) return s.value;
    }
    return 0;
}

QColor hexAlpha(std::string_view text, int alpha) {
    std::uint32_t value = 0;
    // The first character is skipped as the '#'; for an empty text first stays at data(), so no
    // pointer moves past the end.
    const char* first = text.empty() ? text.data() : text.data() + 1;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value, 16);
    // Rejects an empty text, a lone "#", a value too large for 32 bits, and a partly parsed run
    // such as "#12G456", which stops at G so end != last.
    if (text.empty() || first == last || ec != std::errc() || end != last) {
        qFatal("theme: invalid color literal %.*s", static_cast<int>(text.size()), text.data());
    }
    // Bytes are taken from the top down: "#102030" gives red 16, green 32, blue 48.
    return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff, alpha);
}

QPalette palette(bool dark) {
    QPalette p = basePalette(dark);
    // setColor without a group sets the Active, Inactive and Disabled groups alike.
    const auto set = [&](QPalette::ColorRole role, std::string_view name) {
        p.setColor(role, color(name, dark));
    };
    set(QPalette::Window, "background");
    set(QPalette::WindowText, "foreground");
    set(QPalette::Base, "inputBackground");
    set(QPalette::AlternateBase, "headerBackground");
    set(QPalette::Text, "foreground");
    set(QPalette::Button, "button");
    set(QPalette::ButtonText, "foreground");
    set(QPalette::BrightText, "foregroundOnPrimary");
    set(QPalette::Highlight, "selection");
    set(QPalette::HighlightedText, "foreground");
    set(QPalette::PlaceholderText, "placeholder");
    set(QPalette::ToolTipBase, "overlayBackground");
    set(QPalette::ToolTipText, "foreground");
    set(QPalette::Link, "primary");
    set(QPalette::LinkVisited, "primary");
    set(QPalette::Mid, "inputBorder");
    // Runs after the role assignments so that the disabled colour overrides the Disabled group
    // they set to foreground.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, color("disabled", dark));
    }
    return p;
}

void applyVariant(QApplication& app, Variant variant) {
    // Stored first because reapply reads it through isDark.
    current.store(static_cast<int>(variant));
    reapply(app);
}

void reapply(QApplication& app) {
    // Fonts are registered before the font is built, and the style is installed before the style
    // sheet, which then wraps it.
    loadFonts();
    useFusion(app);
    const bool dark = isDark();
    app.setFont(font(FontResource::PublicSansRegular, size("text")));
    app.setPalette(palette(dark));
    app.setStyleSheet(styleSheet(dark));
}

}  // namespace qv::theme
