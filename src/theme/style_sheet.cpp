/*
 * Builds the application style sheet for one variant by filling a fixed Qt style sheet template
 * with theme values. styleSheet first replaces each @name token with that variant's colour written
 * as an rgba() literal. It then appends a checkbox tick rule chosen by variant, and last replaces
 * each %name% token with a theme size written as a plain number. substitute makes one
 * left-to-right pass per pattern and copies the text between matches unchanged. Colours come from
 * color(name, dark) and sizes from size(name) in theme/brand.h.
 */
#include "theme/style_sheet.h"

#include <QRegularExpression>

#include "theme/brand.h"

namespace qv::theme {
namespace {

// Written with @name for theme colours and %name% for theme sizes.
constexpr const char* kTemplate = R"(
QToolTip { background: @overlayBackground; color: @foreground; border: 1px solid @inputBorder;
  border-radius: %popupRadius%px; padding: 4px 6px; }
QLabel#statusTooltip { background: @overlayBackground; color: @foreground; border: 1px solid @inputBorder;
  border-radius: %popupRadius%px; padding: 6px 8px; }
QLabel[importance="low"] { color: @disabled; }
QLabel[importance="danger"] { color: @error; }
QLabel[importance="success"] { color: @success; }
QLabel[role="heading"] { color: @foreground; font-weight: 600; }
QPushButton, QToolButton { background: @button; color: @foreground; border: 1px solid @inputBorder;
  border-radius: %buttonRadius%px; padding: 6px 14px; min-height: 20px; }
QPushButton:hover, QToolButton:hover { background: @hover; }
QPushButton:focus, QToolButton:focus { border-color: @primary; }
QPushButton:pressed, QToolButton:pressed { background: @focus; }
QPushButton:disabled, QToolButton:disabled { color: @disabled; }
QPushButton[importance="high"] { background: @primary; color: @foregroundOnPrimary; border-color: @primary;
  font-weight: 600; }
QPushButton[importance="high"]:hover { background: @primary; border-color: @foreground; }
QPushButton[importance="low"], QToolButton[importance="low"] { background: transparent; border-color: transparent; }
QPushButton[importance="danger"] { background: transparent; color: @error; border-color: @error; font-weight: 600; }
QPushButton[importance="danger"]:hover { background: @hover; }
QPushButton[importance="low"]:hover, QToolButton[importance="low"]:hover { background: @hover; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox { background: @inputBackground; color: @foreground;
  border: 1px solid @inputBorder; border-radius: %inputRadius%px; padding: 5px 8px;
  selection-background-color: @focus; selection-color: @foreground; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus { border-color: @primary; }
QComboBox::drop-down { border: none; width: 22px; }
QComboBox::down-arrow { image: url(:/icons/expandMore.svg); width: 18px; height: 18px; }
QComboBox QAbstractItemView { background: @overlayBackground; color: @foreground; border: 1px solid @inputBorder;
  selection-background-color: @selection; outline: none; }
QCheckBox { color: @foreground; spacing: 8px; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid @placeholder; border-radius: 4px;
  background: @inputBackground; }
QCheckBox::indicator:checked { background: @primary; border-color: @primary; }
QCheckBox::indicator:focus { border-color: @primary; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: @scrollBar; border-radius: 3px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
QListView { border: 1px solid @inputBorder; border-radius: %inputRadius%px; padding: 4px; }
QListView::item { padding: 6px 8px; border-radius: 5px; }
QListView::item:hover { background: @hover; }
QListView::item:selected { background: @selection; color: @foreground; }
QTableView, QTreeView { border: none; }
QTableView, QListView, QTreeView { background: @inputBackground; color: @foreground;
  gridline-color: @separator; selection-background-color: @selection; selection-color: @foreground;
  outline: none; }
QHeaderView::section { background: @headerBackground; color: @placeholder; border: none;
  border-bottom: 1px solid @inputBorder; padding: 6px 8px; font-weight: 600; }
QMenuBar { background: @menuBackground; color: @foreground; }
QMenuBar::item:selected { background: @hover; }
QMenu { background: @overlayBackground; color: @foreground; border: 1px solid @inputBorder; padding: 4px; }
QMenu::item { padding: 5px 24px 5px 12px; border-radius: %menuRadius%px; }
QMenu::item:selected { background: @selection; }
QMenu::separator { height: 1px; background: @separator; margin: 4px 8px; }
QSplitter::handle { background: @separator; }
QDialog { background: @background; }
)";

// Writes all four components on the 0..255 scale, alpha included, so translucent theme colours
// keep their transparency in the sheet; for example the colour (30, 40, 50, 128) becomes "rgba(30,
// 40, 50, 128)".
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// `text` with every match of `pattern` replaced by `value` of its first group.
template <typename Value>
QString substitute(const QString& text, const QRegularExpression& pattern, Value value) {
    QString out;
    // last is the end of the previous match, starting at 0, so each stretch of text between
    // matches is copied through unchanged.
    qsizetype last = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text from the end of the previous match up to the start of this one.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // value sees only the captured name, such as "primary" for "@primary", and what it returns
        // replaces the whole match, sign included.
        out += value(m.captured(1));
        last = m.capturedEnd();
    }
    // Appends the tail after the last match; with no match at all this is the whole input,
    // returned as it came.
    out += QStringView(text).mid(last);
    return out;
}

}  // namespace

QString styleSheet(bool dark) {
    // Letters only, so in "@inputBorder;" the name is "inputBorder" and the ";" stays in place.
    // The pattern is static, so it is compiled once for all calls.
    static const QRegularExpression colourName(QStringLiteral("@([A-Za-z]+)"));
    // The closing % is required, so "%popupRadius%px" yields "popupRadius" and the "px" written
    // after it in the template survives.
    static const QRegularExpression sizeName(QStringLiteral("%([A-Za-z]+)%"));
    // dark is captured so each colour name is looked up in the requested variant rather than the
    // current one.
    const QString withColours = substitute(QString::fromLatin1(kTemplate), colourName, [dark](const QString& name) {
        return rgba(color(name.toStdString(), dark));
    });
    // The tick is drawn in the colour that reads on @primary, which no template token can reach.
    const QString tick = QStringLiteral("QCheckBox::indicator:checked { image: url(:/icons/%1.svg); }\n")
                             .arg(dark ? QStringLiteral("checkOnDark") : QStringLiteral("checkOnLight"));
    // Sizes are filled in after the tick rule is appended, so the whole sheet passes through this
    // step; a size of 8, say, turns "%buttonRadius%px" into "8px".
    return substitute(withColours + tick, sizeName, [](const QString& name) {
        return QString::number(size(name.toStdString()));
    });
}

}  // namespace qv::theme
