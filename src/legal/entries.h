#pragma once

#include <QString>

#include <vector>

namespace qv::legal {

// The licence notice of one font or library that the program ships.
struct Entry {
    QString Group;  // "Fonts" or "Software"
    QString Name;
    QString License;
    QString Copyright;
    QString Text;  // the published notice, word for word
};

// Every component of the build: the three fonts, then the libraries linked
// into the program and the icon set.
std::vector<Entry> Entries();

}  // namespace qv::legal
