#pragma once

// A mod list as plain text that players paste into a forum post or a chat, and read back by
// the profiles page:
//
//     Weekend run (abc12)
//     ---
//     Alpha Ships v1.2 (alpha)
//     Beta \(Extras\) v0.9\ vb (beta_x)
//
// An optional header (name and id) over a line of dashes, then one line per mod: its name,
// " v" and its version, and its id in parentheses. A backslash escapes the parentheses, a
// backslash, and a " v" inside a version; only the last unescaped " v" of a line starts the
// version, so names may hold " v".

#include "mod_profiles/mod_profile.h"
#include "models/version.h"
#include "utils/json.h"
#include "utils/logging.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ProviderContainer;

class QObject;

struct SharedModVariant {
    QString modId;
    std::optional<QString> modName;
    // createZuliId of the mod id and the version.
    QString zuliVariantId;
    std::optional<Version> versionName;

    // Keys "modId", "modName", "variantId", "versionName".
    static SharedModVariant fromJson(const Json& json);
    QString toString() const;
    bool operator==(const SharedModVariant&) const = default;
};

Json toJson(const SharedModVariant& variant);

struct SharedModList {
    std::optional<QString> id;
    std::optional<QString> name;
    // Travels with the JSON form only, not with the text.
    std::optional<QString> description;
    QList<SharedModVariant> mods;
    std::optional<QDateTime> dateCreated;
    std::optional<QDateTime> dateModified;

    // Exactly the given values; nothing is filled in.
    static SharedModList create(std::optional<QString> id, std::optional<QString> name,
                                std::optional<QString> description, QList<SharedModVariant> mods,
                                std::optional<QDateTime> dateCreated, std::optional<QDateTime> dateModified);

    static SharedModList fromJson(const Json& json);
    QString toString() const;
    bool operator==(const SharedModList&) const = default;
};

Json toJson(const SharedModList& list);

// A text that is no mod list; the message is the one shown to the user.
class SharedModListFormatException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

struct SharedModListCodec {
    SharedModListCodec() = delete;

    // The id a list read without a header gets.
    static constexpr const char* headerlessId = "shared-mod-list";

    // The text form. A list with a name but no id gets a fresh random id in its header, so
    // two such exports differ. Never fails.
    static QString toShareString(const SharedModList& list);
    // Reads the text form, tolerating blank lines, CR LF, stray "---" lines and a missing or
    // unusable header (then the id is "shared-mod-list" and the name `fallbackName`). Both
    // dates are the time of reading. Throws SharedModListFormatException at the first line it
    // cannot read; no partial list is returned.
    static SharedModList fromShareString(const QString& text, const QString& fallbackName);
};

// What a shared list says about itself; every field may be absent (a save's list has none).
struct SharedModListHeader {
    std::optional<QString> id{};
    std::optional<QString> name{};
    std::optional<QString> description{};
    std::optional<QDateTime> dateCreated{};
    std::optional<QDateTime> dateModified{};
};

// One entry per variant with the same mod id, name, variant id and version; the header's
// values, with the description "Generated mod list from Halyx" when it has none.
SharedModList createSharedModListFromVariants(const QList<ShallowModVariant>& variants,
                                              const SharedModListHeader& header = {});
// Puts the list's share text on the clipboard and shows "Copied mod list to clipboard. Import
// via Mod Profiles page." for 4 seconds.
void copySharedModListToClipboard(ProviderContainer& container, const SharedModList& list, QObject* context);
// createSharedModListFromVariants, then copySharedModListToClipboard.
void copyModListToClipboard(ProviderContainer& container, QObject* context, const QList<ShallowModVariant>& variants,
                            const SharedModListHeader& header = {});
