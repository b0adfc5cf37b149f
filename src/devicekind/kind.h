#pragma once

#include <string_view>

namespace qv::devicekind {

// What a device most likely is; the values are stable.
enum class Kind : int { Computer = 0, Mobile = 1, Tablet = 2, Smart = 3 };

// Where a kind came from.
enum class Source { None, API, LocalSpecific, LocalGeneric };

// "none", "api", "local_specific", "local_generic": the texts peers receive.
std::string_view sourceText(Source source);

struct Classification {
    Kind kind = Kind::Computer;
    Source source = Source::None;

    bool operator==(const Classification&) const = default;
};

}  // namespace qv::devicekind
