#include "lookupd/extract.h"

#include <unordered_set>

#include "lookupd/mac_address.h"

namespace qv::lookupd {

namespace {

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isHexWord(std::string_view word, std::size_t length) {
    if (word.size() != length) return false;
    for (const char c : word) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

struct Word {
    std::size_t begin, end;
    char link;  // the one separator character joining it to the next word, or 0
};

std::vector<Word> wordsOf(std::string_view text) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isAlnum(text[i])) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < text.size() && isAlnum(text[i])) ++i;
        char link = 0;
        if (i + 1 < text.size() && (text[i] == ':' || text[i] == '-' || text[i] == '.') && isAlnum(text[i + 1])) {
            link = text[i];
        }
        words.push_back({begin, i, link});
    }
    return words;
}

}  // namespace

std::vector<std::string_view> extractMacs(std::string_view text) {
    const auto words = wordsOf(text);
    std::vector<std::string_view> found;
    std::unordered_set<Mac> seen;
    // Walk chains of words joined by one separator; a chain is a MAC address
    // exactly when it is six 2-digit groups (":" or "-") or three 4-digit ones (".").
    for (std::size_t start = 0; start < words.size();) {
        std::size_t end = start;
        while (end + 1 < words.size() && words[end].link != 0 && words[end].link == words[start].link) ++end;
        const std::size_t count = end - start + 1;
        const char sep = words[start].link;
        const std::size_t groupLength = sep == '.' ? 4 : 2;
        const std::size_t groups = sep == '.' ? 3 : 6;
        bool isMac = sep != 0 && count == groups;
        for (std::size_t k = start; isMac && k <= end; ++k) {
            isMac = isHexWord(text.substr(words[k].begin, words[k].end - words[k].begin), groupLength);
        }
        if (isMac) {
            const auto candidate = text.substr(words[start].begin, words[end].end - words[start].begin);
            if (const auto mac = parseMac(candidate); mac && seen.insert(*mac).second) found.push_back(candidate);
        }
        // The chain's last word may begin a chain with another separator.
        start = words[end].link != 0 ? end : end + 1;
    }
    return found;
}

}  // namespace qv::lookupd
