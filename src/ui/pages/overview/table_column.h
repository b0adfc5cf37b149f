#pragma once

namespace qv::ui {

// One column of a results table: the width below which its text no longer
// reads, and its share of the width beyond the minimums (0 for none).
struct TableColumn {
    int minimum;
    int weight;
};

}  // namespace qv::ui
