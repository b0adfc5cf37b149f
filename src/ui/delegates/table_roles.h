#pragma once

#include <Qt>

namespace qv::ui {

// Item data roles that results-table models answer for the delegates.
enum TableRole {
    // The subtitle under an identity cell's name (the name is DisplayRole).
    // Models answer it as Qt::AccessibleDescriptionRole too, so that a screen
    // reader hears what the delegate paints.
    SubtitleRole = Qt::UserRole + 1,
    // The device kind of an identity cell, an int.
    DeviceKindRole,
    // A badge cell's tone, an int of BadgeTone (its text is DisplayRole).
    BadgeToneRole,
    // A second pill before a badge cell's own: its text and its tone. Empty
    // text draws none.
    LeadBadgeRole,
    LeadBadgeToneRole,
};

}  // namespace qv::ui
