#include "legal/entries.h"

#include <QFile>

namespace qv::legal {
namespace {

QString notice(const char* resource) {
    QFile file{QString::fromLatin1(resource)};
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

std::vector<Entry> Entries() {
    const QString fonts = QStringLiteral("Fonts");
    const QString software = QStringLiteral("Software");
    const QString ofl = QStringLiteral("SIL Open Font License 1.1");
    return {
        {fonts, QStringLiteral("Bricolage Grotesque"), ofl,
         QStringLiteral("Copyright 2022 The Bricolage Grotesque Project Authors (https://github.com/ateliertriay/bricolage)"),
         notice(":/licenses/OFL-BricolageGrotesque.txt")},
        {fonts, QStringLiteral("Public Sans"), ofl,
         QStringLiteral("Copyright 2015 The Public Sans Project Authors (https://github.com/uswds/public-sans)"),
         notice(":/licenses/OFL-PublicSans.txt")},
        {fonts, QStringLiteral("IBM Plex Mono"), ofl,
         QStringLiteral("Copyright © 2017 IBM Corp. with Reserved Font Name \"Plex\""),
         notice(":/licenses/OFL-IBMPlexMono.txt")},
        {software, QStringLiteral("Qt 6"), QStringLiteral("GNU Lesser General Public License 3"),
         QStringLiteral("Copyright 2016-2022 The Qt Company Ltd."), notice(":/licenses/Qt.txt")},
        {software, QStringLiteral("libcurl"), QStringLiteral("curl License"),
         QStringLiteral("Copyright 1997-2022, Daniel Stenberg, <daniel@haxx.se>, et al."),
         notice(":/licenses/libcurl.txt")},
        {software, QStringLiteral("libsecret"), QStringLiteral("GNU Lesser General Public License 2.1 or later"),
         QStringLiteral("Copyright Collabora Ltd, Red Hat Inc, Stef Walter, Josh Davis"),
         notice(":/licenses/libsecret.txt")},
        {software, QStringLiteral("{fmt}"), QStringLiteral("MIT License with embedded exception"),
         QStringLiteral("Copyright 2012-2020 Victor Zverovich"), notice(":/licenses/fmt.txt")},
        {software, QStringLiteral("JSON for Modern C++"), QStringLiteral("MIT License"),
         QStringLiteral("Copyright 2013-2022 Niels Lohmann"), notice(":/licenses/nlohmann-json.txt")},
        {software, QStringLiteral("Material Design Icons"), QStringLiteral("Apache License 2.0"),
         QStringLiteral("Copyright Google LLC"), notice(":/licenses/Apache-2.0.txt")},
    };
}

}  // namespace qv::legal
