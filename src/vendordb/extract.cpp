#include "vendordb/extract.h"

#include <optional>
#include <unordered_set>

#include "vendordb/mac_address.h"

namespace qv::vendordb {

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

// The words of a text one at a time, so that a long text costs no list of them.
class WordReader {
public:
    explicit WordReader(std::string_view text) : text_(text) {}

    std::optional<Word> next() {
        while (i_ < text_.size() && !isAlnum(text_[i_])) ++i_;
        if (i_ >= text_.size()) return std::nullopt;
        const std::size_t begin = i_;
        while (i_ < text_.size() && isAlnum(text_[i_])) ++i_;
        char link = 0;
        if (i_ + 1 < text_.size() && (text_[i_] == ':' || text_[i_] == '-' || text_[i_] == '.') &&
            isAlnum(text_[i_ + 1])) {
            link = text_[i_];
        }
        return Word{begin, i_, link};
    }

private:
    std::string_view text_;
    std::size_t i_ = 0;
};

}  // namespace

std::vector<std::string_view> extractMacs(std::string_view text, std::size_t limit) {
    const auto wordText = [&](const Word& w) { return text.substr(w.begin, w.end - w.begin); };
    std::vector<std::string_view> found;
    std::unordered_set<Mac> seen;
    WordReader reader(text);
    // Walk chains of words joined by one separator; a chain is a MAC address
    // exactly when it is six 2-digit groups (":" or "-") or three 4-digit ones (".").
    auto word = reader.next();
    while (word && found.size() < limit) {
        const Word first = *word;
        const char sep = first.link;
        const std::size_t groupLength = sep == '.' ? 4 : 2;
        const std::size_t groups = sep == '.' ? 3 : 6;
        std::size_t count = 1;
        bool hex = isHexWord(wordText(first), groupLength);
        Word last = first;
        while (last.link != 0 && last.link == sep) {
            const auto following = reader.next();
            if (!following) break;
            last = *following;
            ++count;
            hex = hex && isHexWord(wordText(last), groupLength);
        }
        if (sep != 0 && count == groups && hex) {
            const auto candidate = text.substr(first.begin, last.end - first.begin);
            if (const auto mac = parseMac(candidate); mac && seen.insert(*mac).second) found.push_back(candidate);
        }
        // The chain's last word may begin a chain with another separator.
        word = last.link != 0 && count > 1 ? std::optional<Word>(last) : reader.next();
    }
    return found;
}

}  // namespace qv::vendordb
