#pragma once

#include <QString>

#include <variant>
#include <vector>

class QWidget;

namespace qv::ui {

// One entry of a settings card: a widget, or a gap of that many units.
using SettingsRow = std::variant<QWidget*, int>;

// A rounded, outlined card with a heading, a rule under it and the rows in order.
QWidget* settingsSectionCard(const QString& heading, const std::vector<SettingsRow>& rows);

}  // namespace qv::ui
