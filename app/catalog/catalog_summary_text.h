#pragma once

// What a catalog mod's summary shows of its texts: a changelog entry cleaned into a body and a
// date, the license as the card preview or the full view shows it, the place a summary is
// credited to, and a donation link's icon and label.

#include "catalog/mod_repo_entry.h"

#include <QString>

#include <optional>

// The options of the catalog's mod summary: the card's hover preview, or the full view at the
// top of the forum post reader.
struct ModSummaryConfig {
    bool showDonationLinks = false;
    int maxChangelogEntries = 1;
    bool interactive = false;
    double imageSize = 120;

    static constexpr ModSummaryConfig cardPreview() { return {false, 1, false, 120}; }
    static constexpr ModSummaryConfig full() { return {true, 5, true, 160}; }
    bool operator==(const ModSummaryConfig&) const = default;
};

struct CleanedChangelogEntry {
    QString body;
    std::optional<QString> date;
    bool operator==(const CleanedChangelogEntry&) const = default;
};
// A first line that starts with the version is a title: its first parenthesised text is the
// date and the line goes; heading marks are taken off every other line.
CleanedChangelogEntry cleanChangelogEntry(const QString& version, const QString& text);

struct LicenseView {
    // The text shown; empty when only the button shows.
    QString text;
    // "Read full license" follows the text.
    bool readFullButton = false;
    // Only a "Read the license" button that opens the address.
    std::optional<QString> address;
    bool operator==(const LicenseView&) const = default;
};
// The full view (`interactive`) cuts at 300 characters and offers the rest; the card preview
// cuts at 200. A license that is one web address opens as such in the full view.
LicenseView catalogLicenseView(const QString& license, const std::optional<QString>& address, bool interactive);

// "the forum mod index", "the modding subforum", "Nexus Mods" or "Discord" for one source;
// any other list is credited to the mod catalog.
QString summaryPlaceName(const QList<ModSource>& sources);

// The icon of a donation link's type: "favorite", "coffee", "paid", "rocket" or "volunteer".
QString donationIconName(const QString& type);
