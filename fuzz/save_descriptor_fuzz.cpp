// A save's descriptor.xml as the profiles page reads it. Saves come from other players: any
// bytes either read as a save or are refused as no XML, never with another error, and never
// exhaust the stack or the memory however deep the elements nest. Every mod the save lists
// was defined in it, and a save date that reads is written back as the same time.

#include "fuzz_support.h"
#include "mod_profiles/save_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

int fuzzSaveDescriptor(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir saves;
    FUZZ_CHECK(saves.isValid(), QStringLiteral("no folder for the save"));
    static const QString folder = [] {
        const QString path = saves.filePath(QStringLiteral("save_fuzz_1"));
        QDir().mkpath(path);
        return path;
    }();
    {
        QFile out(QDir(folder).filePath(QStringLiteral("descriptor.xml")));
        FUZZ_CHECK(out.open(QIODevice::WriteOnly) && out.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
                   QStringLiteral("cannot write descriptor.xml"));
    }
    std::optional<SaveFile> save;
    try {
        save = SaveFileNotifier::readSave(folder);
    } catch (const HalyxException&) {
        // No XML.
    }
    if (save) {
        FUZZ_CHECK(save->id == QLatin1String("save_fuzz_1") && save->directory == folder,
                   QStringLiteral("a save reads with another folder: ") + save->id);
        FUZZ_CHECK(save->saveDate.isValid(), QStringLiteral("a save reads with an invalid date"));
        const QByteArray bytes = bytesArray(data, size);
        FUZZ_CHECK(save->mods.isEmpty() || bytes.contains("allModsEverEnabled"),
                   QStringLiteral("a save lists mods it never defined"));
    }
    const QString text = utf8Text(data, size);
    if (const std::optional<QDateTime> date = parseSaveDate(text)) {
        FUZZ_CHECK(date->isValid() && date->timeSpec() == Qt::UTC, QStringLiteral("a save date reads as an invalid time"));
        const QString written = date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        FUZZ_CHECK(parseSaveDate(written) == date,
                   QStringLiteral("a save date written back reads as another time: ") + text.left(100));
    }
    return 0;
}
