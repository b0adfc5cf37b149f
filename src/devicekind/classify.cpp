/*
 * Decides a device's kind from its hostname, a hint and an API label with a confidence. The
 * hostname and hint are folded into lower-case ASCII tokens and matched against pattern lists in
 * this order: specific tablet, generic tablet, specific mobile, generic mobile. Classify lets a
 * specific local match win. A generic local match wins only when the label is missing or has low
 * confidence; otherwise the label decides.
 */
#include "devicekind/classify.h"

#include <re2/re2.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/utf8.h"

namespace qv::devicekind {
namespace {

// One ordered list of patterns. Only whether any of them matches is asked,
// so the list is compiled as one alternation: one scan instead of one per pattern.
class PatternList {
public:
    explicit PatternList(std::initializer_list<const char*> patterns) {
        std::string all;
        for (const char* p : patterns) {
            if (!all.empty()) all += '|';
            // Each pattern sits in a non-capturing group, so an alternation inside it stays local:
            // {"a|b", "c"} gives "(?:a|b)|(?:c)".
            all += std::string("(?:") + p + ")";
        }
        regex_ = std::make_unique<RE2>(all);
        if (!regex_->ok()) std::abort();  // the texts are constants: a bad one is a build fault
    }

    // PartialMatch finds a match anywhere in the text, so each pattern carries its own \b anchors.
    bool matchesAny(std::string_view text) const { return RE2::PartialMatch(text, *regex_); }

private:
    std::unique_ptr<RE2> regex_;
};

struct Patterns {
    PatternList specificTablet{R"(\bipad\b)", R"(\bmatepad\b)"};
    PatternList genericTablet{R"(\btablet\b)", R"(\btab\b)", R"(\bpad\b)"};
    PatternList specificMobile{
        R"(\biphone\b)", R"(\bmotorola\b)", R"(\bmoto\s*[a-z]\d{1,3}\b)", R"(\bmoto\s*razr\b)",
        R"(\bgalaxy\s+(s|a|z|m|note)\s*\d{1,3}\b)", R"(\b[saz]\s*\d{2}\s*(ultra|plus|fe|pro)\b)",
        R"(\bnote\s*\d{1,2}\b)", R"(\bpixel\s*\d)", R"(\bredmi\b)", R"(\bpoco\b)", R"(\boneplus\b)",
        R"(\bhonor\b)", R"(\bvivo\b)", R"(\boppo\b)", R"(\brealme\b)", R"(\bmate\s*\d{1,2}\b)",
        R"(\bnova\s*\d{1,2}\b)"};
    PatternList genericMobile{R"(\bsmartphone\b)", R"(\bcell\s*phone\b)", R"(\bphone\b)", R"(\bandroid\b)"};
};

const Patterns& patterns() {
    // Compiled once, on first use; C++ makes this static initialisation thread-safe.
    static const Patterns compiled;
    return compiled;
}

bool isTokenChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string_view sourceText(Source source) {
    switch (source) {
        case Source::API: return "api";
        case Source::LocalSpecific: return "local_specific";
        case Source::LocalGeneric: return "local_generic";
        case Source::None: break;
    }
    return "none";
}

std::string tokenizeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        std::size_t length = 1;
        if (static_cast<unsigned char>(c) >= 0x80) {
            // The only non-ASCII letters whose lower case is ASCII: KELVIN SIGN and
            // capital I with dot above. Everything else non-ASCII separates.
            const auto d = utf8::decode(text, i);
            length = d.length == 0 ? 1 : d.length;
            // An invalid byte counts as one byte and, like any other non-ASCII character, becomes
            // a separator.
            c = d.codePoint == U'\u212A' ? 'k' : d.codePoint == U'\u0130' ? 'i' : ' ';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        i += length;
        // Runs of separators collapse to one space, and none is written at the start or end: "
        // My-iPhone_12 " becomes "my iphone 12".
        if (!isTokenChar(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.empty()) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

Classification localMatch(std::string_view tokens) {
    const auto& p = patterns();
    // The order decides ties: "redmi pad" matches the generic tablet word "pad" before the phone
    // name "redmi", so it is a generic tablet.
    if (p.specificTablet.matchesAny(tokens)) return {Kind::Tablet, Source::LocalSpecific};
    if (p.genericTablet.matchesAny(tokens)) return {Kind::Tablet, Source::LocalGeneric};
    if (p.specificMobile.matchesAny(tokens)) return {Kind::Mobile, Source::LocalSpecific};
    if (p.genericMobile.matchesAny(tokens)) return {Kind::Mobile, Source::LocalGeneric};
    return {};
}

std::pair<std::string_view, std::string_view> splitLabel(std::string_view label) {
    // The confidence is whatever follows the first " (": "smartphone (high)" splits into
    // "smartphone" and "high", and "computer" into "computer" and empty.
    const auto open = label.find(" (");
    if (open == std::string_view::npos) return {label, {}};
    auto confidence = label.substr(open + 2);
    if (confidence.ends_with(')')) confidence.remove_suffix(1);
    return {label.substr(0, open), confidence};
}

Classification Classify(std::string_view label, std::string_view hostname, std::string_view hint) {
    // Hostname and hint are joined with a space, so no token can run across the two.
    std::string local(hostname);
    local += ' ';
    local += hint;
    const auto found = localMatch(tokenizeText(local));
    const auto [category, confidence] = splitLabel(label);
    // A label without a confidence part counts as confident; only exactly "low" does not.
    const bool confident = !category.empty() && confidence != "low";

    if (found.source == Source::LocalSpecific) return found;
    // A generic local word loses to a confident label: "android" with the label "tablet (high)"
    // gives Tablet from the API.
    if (found.source == Source::LocalGeneric && !confident) return found;
    // With no local match and no label, the empty Classification is returned.
    if (category.empty()) return {};
    if (category == "tablet") return {Kind::Tablet, Source::API};
    if (category == "computer") return {Kind::Computer, Source::API};
    if (category == "smartphone") return {Kind::Mobile, Source::API};
    // Any other non-empty category, unknown ones included, is taken as a smart device.
    return {Kind::Smart, Source::API};
}

Kind FromLabel(std::string_view label, std::string_view hostname, std::string_view hint) {
    return Classify(label, hostname, hint).kind;
}

}  // namespace qv::devicekind
