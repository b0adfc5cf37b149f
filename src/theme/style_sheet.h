#pragma once

#include <QString>

namespace qv::theme {

// The style sheet that gives stock widgets the brand look for a variant.
// Buttons take their importance from the dynamic property "importance":
// "high" (filled with primary), "medium" (the default) or "low" (flat).
QString styleSheet(bool dark);

}  // namespace qv::theme
