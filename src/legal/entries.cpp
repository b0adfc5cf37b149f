/*
 * Builds the list of third-party notices: fixed font entries first, then libraries read from a
 * tab-separated resource list, then one icon set. notice() loads each entry's licence text from a
 * Qt resource. It gives empty text when the resource cannot be opened, so a missing file leaves
 * that entry without a notice instead of failing the whole list.
 */
#include "legal/entries.h"

#include <QFile>

namespace qv::legal {
namespace {

// Reads the whole file as UTF-8; a path that cannot be opened gives an empty string.
QString notice(const QString& resource) {
    QFile file{resource};
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The linked libraries, one per line of the list that scripts/gather-licenses
// writes: notice file, name, licence, copyright line, separated by tabs.
void appendLibraries(std::vector<Entry>& entries, const QString& group) {
    // A list that cannot be read yields no rows, and so no library entries. SkipEmptyParts drops
    // blank lines, including the one after a trailing newline.
    const QStringList rows = notice(QStringLiteral(":/licenses/quorvalan-scanner.tsv")).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& row : rows) {
        const QStringList fields = row.split(u'\t');
        // A row with more or fewer than four tab-separated fields is skipped.
        if (fields.size() != 4) continue;
        // The notice file named in field 0 is looked up in the same resource folder as the list.
        entries.push_back({group, fields[1], fields[2], fields[3], notice(QStringLiteral(":/licenses/") + fields[0])});
    }
}

}  // namespace

// The order is fixed: fonts, then the listed libraries in file order, then the icons, each entry
// tagged with its group label.
std::vector<Entry> Entries() {
    const QString fonts = QStringLiteral("Fonts");
    const QString software = QStringLiteral("Software");
    const QString ofl = QStringLiteral("SIL Open Font License 1.1");
    std::vector<Entry> entries{
        {fonts, QStringLiteral("Bricolage Grotesque"), ofl,
         QStringLiteral("Copyright 2022 The Bricolage Grotesque Project Authors (https://github.com/ateliertriay/bricolage)"),
         notice(QStringLiteral(":/licenses/OFL-BricolageGrotesque.txt"))},
        {fonts, QStringLiteral("Public Sans"), ofl,
         QStringLiteral("Copyright 2015 The Public Sans Project Authors (https://github.com/uswds/public-sans)"),
         notice(QStringLiteral(":/licenses/OFL-PublicSans.txt"))},
        {fonts, QStringLiteral("IBM Plex Mono"), ofl,
         QStringLiteral("Copyright © 2017 IBM Corp. with Reserved Font Name \"Plex\""),
         notice(QStringLiteral(":/licenses/OFL-IBMPlexMono.txt"))},
    };
    appendLibraries(entries, software);
    entries.push_back({software, QStringLiteral("Material Design Icons"), QStringLiteral("Apache License 2.0"),
                       QStringLiteral("Copyright Google LLC"), notice(QStringLiteral(":/licenses/Apache-2.0.txt"))});
    return entries;
}

}  // namespace qv::legal
