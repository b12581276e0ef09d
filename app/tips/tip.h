#pragma once

// The loading-screen tips of a mod: one entry of a tips file (Tip), a file's content (Tips),
// and one distinct tip of one mod with the variants whose files hold it (ModTip); how a tips
// file is read and written back, and the key a hidden tip is remembered by.

#include "models/mod_variant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

// One entry of a tips file. Two tips are equal when their texts are: the weights are what the
// user changes, the text is what the tip is.
struct Tip {
    // The weight as text: "1" normal, higher more likely, "0" never.
    std::optional<QString> freq;
    std::optional<QString> tip;
    // The weight the tip had before it was hidden.
    std::optional<QString> originalFreq;

    struct Changes {
        std::optional<std::optional<QString>> freq = {};
        std::optional<std::optional<QString>> tip = {};
        std::optional<std::optional<QString>> originalFreq = {};
    };
    Tip copyWith(const Changes& changes) const;

    // "Tip(freq: …, tip: …, originalFreq: …)".
    QString toString() const;
    // Keys "freq", "tip", "originalFreq" in that order, null written out.
    static Tip fromJson(const Json& json);

    bool operator==(const Tip& other) const { return tip == other.tip; }
};

Json toJson(const Tip& tip);
// The tip hash of the text; 0 without one.
size_t qHash(const Tip& tip, size_t seed = 0);

// A tips file's content; no list counts as no tips.
struct Tips {
    std::optional<QList<Tip>> tips;

    QString toString() const;
    bool operator==(const Tips& other) const;
};

Json toJson(const Tips& tips);

// The 30-bit hash of a text over its UTF-16 code units, never 0: part of the stored keys of
// hidden tips, so it must not change.
std::uint32_t tipHash(const QString& text);
// The key a hidden tip is remembered by: the mod id, "-" and the tip hash of its text (0 for a
// tip without text).
QString tipKey(const QString& modId, const Tip& tip);

// The file of a variant's tips: "data/strings/tips.json" in its folder.
QString tipsFileOf(const ModVariant& variant);

// A tips file that cannot be read as one.
class TipsFileException : public HalyxException {
public:
    using HalyxException::HalyxException;
};

// The tips of a file's text, read leniently as the game reads it. A text entry is a tip of
// weight "1"; an object entry takes the text forms of its "freq" ("1" when missing or null),
// "tip" and "originalFreq"; its other keys are dropped. Throws TipsFileException for a root
// that is no object or an entry that is neither text nor object, and the reader's error for
// text that is not the game's JSON.
Tips parseTips(const QString& text);
// The file's tips, or none when it does not exist. Throws TipsFileException when the file
// cannot be read or is not valid UTF-8, and as parseTips. Safe on any thread.
std::optional<Tips> readTipsFile(const QString& file);
// The file's bytes for the tips: one object with the key "tips" whose entries all have the
// three keys, two-space indentation, no final line break.
QByteArray encodeTips(const Tips& tips);

// One distinct tip of one mod, as the page and the assistant see it.
struct ModTip {
    // The entry met first among the files that hold the text.
    Tip tipObj;
    // The variants whose file holds the text, in the order met (a variant whose file holds it
    // twice is listed twice); never empty.
    QList<ModVariant> variants;
    // The tips file of the first of those variants.
    QString tipFile;
    // The text the page's search looks in, lower case: the tip, its variants and its file, as
    // their map forms print. Worked out with the list, off the UI thread.
    QString searchText;

    // The mod id of the first variant; empty without one.
    QString modId() const;
    // The mod name of the first variant, else its mod id.
    QString modName() const;

    struct Changes {
        std::optional<Tip> tipObj = {};
        std::optional<QList<ModVariant>> variants = {};
        std::optional<QString> tipFile = {};
    };
    ModTip copyWith(const Changes& changes) const;
    // The same tip with another weight: only the tip's part of the search text is made again.
    ModTip withTipObj(Tip tip) const;

    // "tipObj", "variants" and "tipFile".
    Json toMap() const;
    QString toString() const;

    bool operator==(const ModTip& other) const { return tipObj == other.tipObj && tipFile == other.tipFile; }
};

size_t qHash(const ModTip& tip, size_t seed = 0);

// A map's text as the search sees it: "{key: value, …}", a list "[a, b]", texts as they are.
QString mapText(const Json& value);
// The search text of a tip whose variants' map texts are given (computed once per variant).
QString modTipSearchText(const ModTip& tip, const QStringList& variantTexts);
// The same, working the variants' texts out.
QString modTipSearchText(const ModTip& tip);
