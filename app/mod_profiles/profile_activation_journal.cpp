/*
 * Turns the journal of an activation into indented JSON and back, and looks after its file. Two
 * field tables, one for a step and one for the journal, drive both directions, so reading and
 * writing share the same keys. A failed write reaches the caller as an exception, while reading
 * and removing log their failures and report them through the result. Reading falls through to
 * removal when the content is unusable.
 */
#include "mod_profiles/profile_activation_journal.h"

#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr const char* journalFileName = "halyx_mod_profiles-v2.activation.json";

// A member added to the step but not listed here is neither written nor read back.
struct ActivationStepFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using S = ProfileActivationStep;
        visit("modId", &S::modId, RequiredTextCodec{});
        visit("changeType", &S::changeType, RequiredTextCodec{});
        // The two ids together tell what a step does: only a from id is a disable, only a to id an
        // enable, both a swap.
        visit("fromVariantId", &S::fromVariantId, Optional<TextCodec>{});
        visit("toVariantId", &S::toVariantId, Optional<TextCodec>{});
    }
};

ProfileActivationStep stepFromJson(const Json& json) {
    ProfileActivationStep step;
    readFields<ActivationStepFields>(JsonRecordReader(json, "ProfileActivationStep"), step);
    return step;
}

Json stepToJson(const ProfileActivationStep& step) { return writeFields<ActivationStepFields>(step); }

// The steps as a list of step objects.
struct ActivationStepsCodec {
    static constexpr bool required = true;
    static QList<ProfileActivationStep> read(const JsonRecordReader& reader, const char* key) {
        return reader.list<ProfileActivationStep>(key, &stepFromJson);
    }
    static Json write(const QList<ProfileActivationStep>& steps) {
        // Starting from an array writes an empty list as []; a default Json would become null.
        Json list = Json::array();
        for (const ProfileActivationStep& step : steps) list.push_back(stepToJson(step));
        return list;
    }
};

struct ActivationJournalFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using J = ProfileActivationJournal;
        visit("profileId", &J::profileId, RequiredTextCodec{});
        visit("profileName", &J::profileName, RequiredTextCodec{});
        visit("previousProfileId", &J::previousProfileId, Optional<TextCodec>{});
        visit("steps", &J::steps, ActivationStepsCodec{});
    }
};

}  // namespace

ProfileActivationJournal ProfileActivationJournal::fromJson(const Json& json) {
    ProfileActivationJournal journal;
    readFields<ActivationJournalFields>(JsonRecordReader(json, "ProfileActivationJournal"), journal);
    return journal;
}

Json toJson(const ProfileActivationJournal& journal) { return writeFields<ActivationJournalFields>(journal); }

QString profileActivationJournalFile(const QString& storeFolder) {
    return QDir(storeFolder).filePath(QLatin1String(journalFileName));
}

void writeProfileActivationJournal(const QString& file, const ProfileActivationJournal& journal) {
    // The whole text is built before the file is touched, so a failure while serializing leaves an
    // earlier journal as it was.
    writeFileAtomically(file, QByteArray::fromStdString(toJson(journal).dump(2)));
}

std::optional<ProfileActivationJournal> readProfileActivationJournal(const QString& file) {
    const QFileInfo info(file);
    // exists() follows links and is false for a dangling one; the second test lets such a link go
    // on to be removed as damaged.
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    try {
        if (!info.isFile()) throw HalyxException(QStringLiteral("It is not a file."));
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) throw HalyxException(in.errorString());
        // A journal is a few kilobytes even for thousands of mods; anything far larger is no journal.
        if (in.size() > 64 * 1024 * 1024) throw HalyxException(QStringLiteral("The file is far too large."));
        const QByteArray bytes = in.readAll();
        // An empty file is no JSON either: the parse throws and the file is handled as damaged.
        return ProfileActivationJournal::fromJson(Json::parse(bytes.constData(), bytes.constData() + bytes.size()));
    } catch (...) {
        Fimber::e(QStringLiteral("The note of an interrupted profile activation (") + file +
                      QStringLiteral(") is damaged; removing it."),
                  std::current_exception());
    }
    // The file object went out of scope with the try block, so the file is closed here; Windows
    // refuses to delete an open one.
    removeProfileActivationJournal(file);
    return std::nullopt;
}

bool removeProfileActivationJournal(const QString& file) {
    const QFileInfo info(file);
    // Nothing to remove counts as success, so a repeated call does no harm.
    if (!info.exists() && !info.isSymLink()) return true;
    // A link to a folder passes on to the removal, which is aimed at the link and not at the
    // folder behind it.
    if (info.isDir() && !info.isSymLink()) {
        Fimber::e(QStringLiteral("Cannot remove the profile activation note ") + file +
                  QStringLiteral(": it is a folder."));
        return false;
    }
    if (!QFile::remove(file)) {
        Fimber::e(QStringLiteral("Cannot remove the profile activation note ") + file + QLatin1Char('.'));
        return false;
    }
    return true;
}
