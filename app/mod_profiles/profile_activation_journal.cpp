#include "mod_profiles/profile_activation_journal.h"

#include "models/record_mapping.h"
#include "utils/logging.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr const char* journalFileName = "halyx_mod_profiles-v2.activation.json";

ProfileActivationStep stepFromJson(const Json& json) {
    const JsonRecordReader reader(json, "ProfileActivationStep");
    return ProfileActivationStep{.modId = reader.requiredText("modId"),
                                 .changeType = reader.requiredText("changeType"),
                                 .fromVariantId = reader.optionalText("fromVariantId"),
                                 .toVariantId = reader.optionalText("toVariantId")};
}

Json stepToJson(const ProfileActivationStep& step) {
    Json json = Json::object();
    json["modId"] = toStd(step.modId);
    json["changeType"] = toStd(step.changeType);
    json["fromVariantId"] = optionalTextToJson(step.fromVariantId);
    json["toVariantId"] = optionalTextToJson(step.toVariantId);
    return json;
}

}  // namespace

ProfileActivationJournal ProfileActivationJournal::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "ProfileActivationJournal");
    if (reader.optionalList("steps") == nullptr) throw MissingParameterException(QStringLiteral("steps"));
    return ProfileActivationJournal{.profileId = reader.requiredText("profileId"),
                                    .profileName = reader.requiredText("profileName"),
                                    .previousProfileId = reader.optionalText("previousProfileId"),
                                    .steps = reader.list<ProfileActivationStep>("steps", &stepFromJson)};
}

Json toJson(const ProfileActivationJournal& journal) {
    Json steps = Json::array();
    for (const ProfileActivationStep& step : journal.steps) steps.push_back(stepToJson(step));
    Json json = Json::object();
    json["profileId"] = toStd(journal.profileId);
    json["profileName"] = toStd(journal.profileName);
    json["previousProfileId"] = optionalTextToJson(journal.previousProfileId);
    json["steps"] = std::move(steps);
    return json;
}

QString profileActivationJournalFile(const QString& storeFolder) {
    return QDir(storeFolder).filePath(QLatin1String(journalFileName));
}

void writeProfileActivationJournal(const QString& file, const ProfileActivationJournal& journal) {
    writeFileAtomically(file, QByteArray::fromStdString(toJson(journal).dump(2)));
}

std::optional<ProfileActivationJournal> readProfileActivationJournal(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    try {
        if (!info.isFile()) throw HalyxException(QStringLiteral("It is not a file."));
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) throw HalyxException(in.errorString());
        // A journal is a few kilobytes even for thousands of mods; anything far larger is no journal.
        if (in.size() > 64 * 1024 * 1024) throw HalyxException(QStringLiteral("The file is far too large."));
        const QByteArray bytes = in.readAll();
        return ProfileActivationJournal::fromJson(Json::parse(bytes.constData(), bytes.constData() + bytes.size()));
    } catch (...) {
        Fimber::e(QStringLiteral("The note of an interrupted profile activation (") + file +
                      QStringLiteral(") is damaged; removing it."),
                  std::current_exception());
    }
    removeProfileActivationJournal(file);
    return std::nullopt;
}

bool removeProfileActivationJournal(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink()) return true;
    if (info.isDir() && !info.isSymLink()) {
        Fimber::e(QStringLiteral("Cannot remove the profile activation note ") + file + QStringLiteral(": it is a folder."));
        return false;
    }
    if (!QFile::remove(file)) {
        Fimber::e(QStringLiteral("Cannot remove the profile activation note ") + file + QLatin1Char('.'));
        return false;
    }
    return true;
}
