/*
 * Fills a list of mods by arithmetic on the index alone, so the same count gives the same list on
 * every run.
 */
#pragma once

// Made-up installed mods for the benchmarks: one variant each, every third enabled, authors
// and "Beta" names repeating so searches find some.

#include "models/mod.h"

#include <QList>

#include <iterator>

inline QList<Mod> generatedMods(int count) {
    static const char* authors[] = {"Foo", "Bar Baz", "Histidine", "Alex", "DarkRevenant", "Tartiflette", "foolish"};
    QList<Mod> mods;
    for (int i = 0; i < count; ++i) {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("mod_%1").arg(i);
        // Mods 0, 5, 10 and so on are Beta, so mod 1 has exactly the name of catalog entry 10,
        // Generated Mod 1 Release.
        variant.modInfo.name = QStringLiteral("Generated Mod %1 %2").arg(i).arg(i % 5 == 0 ? "Beta" : "Release");
        // Mod 12 gets 1.5.12; the versions repeat after 91 mods.
        variant.modInfo.version = Version::parse(QStringLiteral("1.%1.%2").arg(i % 7).arg(i % 13));
        variant.modInfo.author = QString::fromLatin1(authors[i % std::size(authors)]);
        variant.modInfo.gameVersion = QStringLiteral("0.97a-RC11");
        variant.modInfo.description =
            QStringLiteral("A generated mod with a description of ordinary length, saying what it adds to the sector.");
        // Neither dependency is in the list itself, whose ids are all of the form mod_0.
        variant.modInfo.dependencies = {Dependency{QStringLiteral("lw_lazylib"), QStringLiteral("LazyLib"), std::nullopt},
                                        Dependency{QStringLiteral("MagicLib"), QStringLiteral("MagicLib"), std::nullopt}};
        variant.modFolder = QStringLiteral("/mods/") + variant.modInfo.id;
        mods << Mod(variant.modInfo.id, i % 3 == 0, {variant});
    }
    return mods;
}
