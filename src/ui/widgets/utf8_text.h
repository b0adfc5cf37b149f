#pragma once

#include <QString>

#include <string_view>

namespace qv::ui {

// The core's UTF-8 texts as Qt strings.
inline QString utf8Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace qv::ui
