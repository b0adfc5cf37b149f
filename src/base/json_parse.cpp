/*
 * Parses JSON with a bound on nesting and trims the library's exception text for users. The
 * nlohmann parser callback sees each event together with its depth. Throwing a private marker type
 * aborts the parse at once, and the two catch clauses map that marker, or a parse exception, to a
 * JsonParseFailure.
 */
#include "base/json_parse.h"

#include <nlohmann/json.hpp>

namespace qv {
namespace {

struct TooDeep {};

}  // namespace

std::expected<nlohmann::json, JsonParseFailure> parseJsonBounded(std::string_view text, int maxDepth) {
    using nlohmann::json;
    try {
        return json::parse(text, [maxDepth](int depth, json::parse_event_t event, json&) {
            if (depth >= maxDepth &&
                (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)) {
                throw TooDeep{};
            }
            return true;
        });
    } catch (const TooDeep&) {
        return std::unexpected(JsonParseFailure{true, {}});
    } catch (const json::exception& e) {
        return std::unexpected(JsonParseFailure{false, jsonExceptionText(e.what())});
    }
}

std::string jsonExceptionText(std::string_view what) {
    // Drops everything up to and including the first "] " after the tag. Text without the tag, or
    // without "] ", is returned unchanged.
    if (what.starts_with("[json.exception.")) {
        if (const auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
}

}  // namespace qv
