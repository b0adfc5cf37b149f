#pragma once

#include <string_view>

namespace qv::ui {

// The tone of a signal badge; values other than 1 and 2 count as neutral.
enum BadgeTone : int { badgeNeutral = 0, badgePositive = 1, badgeUncertain = 2 };

struct BadgeColors {
    std::string_view text;
    std::string_view surface;
};

// The theme colour names of a badge of `tone`.
constexpr BadgeColors badgeColors(int tone) {
    switch (tone) {
    case badgePositive: return {"quorvalanPositiveText", "quorvalanPositiveSurface"};
    case badgeUncertain: return {"quorvalanUncertainText", "quorvalanUncertainSurface"};
    default: return {"placeholder", "menuBackground"};
    }
}

}  // namespace qv::ui
