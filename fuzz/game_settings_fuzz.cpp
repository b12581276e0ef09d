// The game's data/config/settings.json as the dashboard reads and edits it in place: any bytes.
// Reading either gives the values or fails as no UTF-8 text. An edit changes only the
// characters of the one value: the rest of the file stays byte for byte, the value reads back
// as written, the other value is untouched, and the backup holds the file as it was.

#include "dashboard/game_settings.h"
#include "fuzz_support.h"
#include "utils/files/file_system_exception.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <optional>

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int fuzzGameSettings(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid(), QStringLiteral("no folder for settings.json"));
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    const QByteArray original = bytesArray(data, size);
    {
        QFile out(path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly) && out.write(original) == original.size(),
                   QStringLiteral("cannot write settings.json"));
    }
    QFile::remove(path + QStringLiteral(".bak"));
    std::optional<GameSettings> before;
    try {
        before = readGameSettingsFile(path);
    } catch (const FileSystemException&) {
        return 0;  // no UTF-8 text
    }
    struct Edit {
        const QRegularExpression& regex;
        QString value;
    };
    const Edit edits[] = {{gameSettingsFpsRegex(), QStringLiteral("144")}, {gameSettingsVsyncRegex(), QStringLiteral("false")}};
    for (const Edit& edit : edits) {
        const QByteArray old = fileBytes(path);
        // Decoded as the file is read: a byte order mark stays a character of the text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString oldText = decoder.decode(old);
        const QRegularExpressionMatch match = edit.regex.match(oldText);
        const GameSettings read = readGameSettingsFile(path);
        bool changed = false;
        try {
            changed = updateGameSettingInFile(path, edit.regex, edit.value);
        } catch (const std::exception& error) {
            fuzzFail(QStringLiteral("editing a readable settings.json fails: ") + QString::fromUtf8(error.what()));
        }
        FUZZ_CHECK(changed == match.hasMatch(), QStringLiteral("an edit is made without a value to edit, or not made"));
        if (!changed) {
            FUZZ_CHECK(fileBytes(path) == old, QStringLiteral("settings.json changes without an edit"));
            continue;
        }
        const QString expected = oldText.left(match.capturedStart(2)) + edit.value + oldText.mid(match.capturedEnd(2));
        FUZZ_CHECK(fileBytes(path) == expected.toUtf8(), QStringLiteral("an edit changes more than the value"));
        FUZZ_CHECK(fileBytes(path + QStringLiteral(".bak")) == old, QStringLiteral("the backup is not the file before the edit"));
        const GameSettings after = readGameSettingsFile(path);
        if (&edit.regex == &gameSettingsFpsRegex()) {
            FUZZ_CHECK(after.fps == 144 && after.vsync == read.vsync, QStringLiteral("the frame-rate edit reads back wrong"));
        } else {
            FUZZ_CHECK(after.vsync == false && after.fps == read.fps, QStringLiteral("the vsync edit reads back wrong"));
        }
    }
    return 0;
}
