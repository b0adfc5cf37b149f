#pragma once

#include <QString>

#include <string_view>

// How the window shows text that came from the network (names, hints,
// vendors, the service's error texts): as one line that cannot hide, reorder
// or fake the text around it.
namespace qv::ui {

// Every hidden or control code point escaped as the command line prints it
// (\n, \t, \x1b, \u202e), bytes that are not UTF-8 as \xHH, the rest as is.
QString networkText(std::string_view utf8);
QString networkText(const QString& text);

// networkText with a break opportunity after every `run` characters of a
// longer unbroken run, so that a wrapping label is never wider than that.
QString wrappableNetworkText(const QString& text, int run = 32);

// A value for a wrapping label in a dialog: wrappable, and at most
// `most` characters, so that no text makes a dialog outgrow the screen.
QString networkParagraph(const QString& text, int most = 600);

// The most of a text that a tooltip or pop-up shows: a few lines. The
// accessible name or the details hold the whole text.
inline constexpr int kPopupChars = 1000;

// A long error text cut to at most `most` characters ending in "…", for a
// line or a dialog whose details hold the whole text.
QString shortenedText(const QString& text, int most = 300);

}  // namespace qv::ui
