#pragma once

#include <string>
#include <string_view>

#include "history/history.h"

// The text rules of the device details dialog, shared by the overview and the
// history page.
namespace qv::ui {

// The trimmed explanation; else a note on locally administered addresses for
// a randomised one; else the reminder that a category is only an inference.
std::string evidenceText(std::string_view explanation, bool randomized);

// The trimmed text, or "Not available" when that is empty or exactly "-".
std::string displayValue(std::string_view text);

// The vendor text of a saved device, as the results table would have shown it.
std::string historyVendorCell(const history::Device& device);

}  // namespace qv::ui
