#include "mod_profiles/save_file.h"

#include "halyx/state/game_folder_chain.h"
#include "models/mod_variant.h"
#include "utils/logging.h"
#include "utils/background_pool.h"

#include <QDir>
#include <QXmlStreamReader>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <vector>

#include <qcoro/qcorofuture.h>

const AsyncNotifierProvider<SaveFileNotifier> saveFileProvider{QStringLiteral("saveFileProvider")};

namespace {

// A small element tree, read with QXmlStreamReader: it loads no external entity and keeps
// Qt's limit on entity expansion, so a crafted save cannot reach outside its file or blow up.
struct XmlNode {
    QString name;
    QHash<QString, QString> attributes;
    // Every text inside the element, children's included.
    QString text;
    std::vector<std::unique_ptr<XmlNode>> children;

    // The first child with the name; null when there is none.
    const XmlNode* child(const QString& childName) const {
        for (const auto& node : children) {
            if (node->name == childName) return node.get();
        }
        return nullptr;
    }
};

// The levels of elements the tree keeps, the document's element included: the reader looks
// at most six deep. A save nested deeper would otherwise make a tree whose deletion exhausts
// the stack, and whose every text piece is copied into each of its many open elements.
constexpr std::size_t keptXmlDepth = 16;

// The document's top-level element; throws when the text is no well-formed XML. Elements
// below keptXmlDepth are left out; their text still counts for the elements around them.
std::unique_ptr<XmlNode> parseXml(const QByteArray& bytes, const QString& fileName) {
    QXmlStreamReader reader(bytes);
    std::unique_ptr<XmlNode> root;
    std::vector<XmlNode*> open;
    // Open elements below the kept levels.
    qsizetype openBelow = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && open.size() >= keptXmlDepth) {
            ++openBelow;
        } else if (reader.isEndElement() && openBelow > 0) {
            --openBelow;
        } else if (reader.isStartElement()) {
            auto node = std::make_unique<XmlNode>();
            node->name = reader.name().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                node->attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
            }
            XmlNode* raw = node.get();
            if (open.empty()) {
                if (!root) root = std::move(node);
            } else {
                open.back()->children.push_back(std::move(node));
            }
            open.push_back(raw);
        } else if (reader.isEndElement()) {
            if (!open.empty()) open.pop_back();
        } else if (reader.isCharacters()) {
            for (XmlNode* node : open) node->text += reader.text();
        }
    }
    if (reader.hasError()) {
        throw HalyxException(QStringLiteral("%1 is no XML (line %2, column %3): %4")
                                 .arg(fileName, QString::number(reader.lineNumber()),
                                      QString::number(reader.columnNumber()), reader.errorString()));
    }
    return root;
}

const XmlNode* child(const XmlNode* parent, const QString& name) {
    return parent == nullptr ? nullptr : parent->child(name);
}

// All text inside the element; `fallback` when the element is missing.
QString textOf(const XmlNode* node, const QString& fallback = QString()) {
    return node == nullptr ? fallback : node->text;
}

qint64 integerOf(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

SaveFileMod modOfEntry(const XmlNode* modEntry) {
    SaveFileMod mod;
    mod.id = textOf(child(modEntry, QStringLiteral("id")));
    mod.name = textOf(child(modEntry, QStringLiteral("name")));
    const XmlNode* info = child(modEntry, QStringLiteral("versionInfo"));
    const XmlNode* raw = child(info, QStringLiteral("string"));
    mod.version.raw = raw == nullptr ? std::nullopt : std::optional<QString>(raw->text);
    mod.version.major = textOf(child(info, QStringLiteral("major")));
    mod.version.minor = textOf(child(info, QStringLiteral("minor")));
    mod.version.patch = textOf(child(info, QStringLiteral("patch")));
    mod.version.build.reset();
    return mod;
}

// The element of an "EnabledModData" that holds one mod's id, name and version: the game's
// save format names it so.
const QString modEntryElement = QStringLiteral("spec");

// The save's enabled mods: "enabledMods" refers by number to the mod entries that
// "allModsEverEnabled" defines; a reference to nothing is dropped.
QList<SaveFileMod> enabledModsOf(const XmlNode* root) {
    QHash<qint64, SaveFileMod> defined;
    if (const XmlNode* all = child(root, QStringLiteral("allModsEverEnabled"))) {
        for (const auto& data : all->children) {
            if (data->name != QStringLiteral("EnabledModData")) continue;
            const XmlNode* modEntry = data->child(modEntryElement);
            if (modEntry == nullptr) continue;
            bool ok = false;
            const qint64 number = modEntry->attributes.value(QStringLiteral("z")).toLongLong(&ok);
            if (!ok) continue;
            defined.insert(number, modOfEntry(modEntry));
        }
    }
    QList<SaveFileMod> mods;
    if (const XmlNode* enabled = child(root, QStringLiteral("enabledMods"))) {
        for (const auto& data : enabled->children) {
            if (data->name != QStringLiteral("EnabledModData")) continue;
            const XmlNode* modEntry = data->child(modEntryElement);
            bool ok = false;
            const qint64 reference =
                modEntry == nullptr ? 0 : modEntry->attributes.value(QStringLiteral("ref")).toLongLong(&ok);
            if (!ok) continue;
            const auto found = defined.constFind(reference);
            if (found != defined.constEnd()) mods.append(*found);
        }
    }
    return mods;
}

}  // namespace

ShallowModVariant SaveFileMod::toShallowModVariant() const {
    return ShallowModVariant{.modId = id, .modName = name, .zuliVariantId = createZuliId(id, version), .version = version};
}

std::optional<QDateTime> parseSaveDate(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?$)"));
    QString cleaned = text;
    cleaned.remove(QStringLiteral(" UTC"));
    const QRegularExpressionMatch match = pattern.match(cleaned.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Only the first three digits of the fraction count: a time keeps milliseconds.
    const QString fraction = (match.captured(7) + QStringLiteral("000")).left(3);
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), fraction.toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

SaveFile SaveFileNotifier::readSave(const QString& saveFolder) {
    QFile file(QDir(saveFolder).filePath(QStringLiteral("descriptor.xml")));
    if (!file.open(QIODevice::ReadOnly)) {
        throw HalyxException(QStringLiteral("Cannot read ") + file.fileName() + QStringLiteral(": ") + file.errorString());
    }
    const std::unique_ptr<XmlNode> document = parseXml(file.readAll(), file.fileName());
    const XmlNode* root = document && document->name == QStringLiteral("SaveGameData") ? document.get() : nullptr;

    SaveFile save;
    save.id = QFileInfo(saveFolder).fileName();
    save.directory = saveFolder;
    save.portrait = textOf(child(root, QStringLiteral("portraitName")));
    save.characterName = textOf(child(root, QStringLiteral("characterName")));
    save.saveFileVersion = textOf(child(root, QStringLiteral("saveFileVersion")));
    save.characterLevel = integerOf(textOf(child(root, QStringLiteral("characterLevel")), QStringLiteral("0")));
    const QString dateText = textOf(child(root, QStringLiteral("saveDate")));
    if (const std::optional<QDateTime> date = parseSaveDate(dateText)) {
        save.saveDate = *date;
    } else {
        Fimber::e(QStringLiteral("Error parsing save date: \"%1\" does not match yyyy-MM-dd HH:mm:ss.SS").arg(dateText));
        save.saveDate = QDateTime::currentDateTime();
    }
    save.gameTimestamp = integerOf(
        textOf(child(child(root, QStringLiteral("gameDate")), QStringLiteral("timestamp")), QStringLiteral("0")));
    save.mods = enabledModsOf(root);
    return save;
}

QCoro::Task<QList<SaveFile>> SaveFileNotifier::readAllSaves(std::optional<QString> gameFolder,
                                                            std::optional<QString> savesFolder) {
    if (!gameFolder) {
        Fimber::w(QStringLiteral("Game folder not set"));
        co_return QList<SaveFile>();
    }
    if (!savesFolder) {
        Fimber::w(QStringLiteral("Save folder not set"));
        co_return QList<SaveFile>();
    }
    if (!QFileInfo(*savesFolder).isDir()) {
        Fimber::w(QStringLiteral("Save folder does not exist"));
        co_return QList<SaveFile>();
    }
    const QDir folder(*savesFolder);
    QStringList candidates;
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (entry.fileName().startsWith(QStringLiteral("save"))) candidates.append(entry.absoluteFilePath());
    }
    // Every save on the pool at once; a big descriptor never stalls the UI thread. A failure
    // comes back as its text and is logged here, in listing order.
    struct Read {
        std::optional<SaveFile> save;
        QString error;
    };
    QList<QFuture<Read>> reads;
    reads.reserve(candidates.size());
    for (const QString& candidate : candidates) {
        reads.append(QtConcurrent::run(&backgroundPool(), [candidate]() -> Read {
            try {
                return Read{readSave(candidate), QString()};
            } catch (const std::exception& error) {
                return Read{std::nullopt, QString::fromUtf8(error.what())};
            }
        }));
    }
    QList<SaveFile> saves;
    for (qsizetype index = 0; index < reads.size(); ++index) {
        QFuture<Read>& reading = reads[index];
        const Read read = co_await reading;
        if (read.save) {
            saves.append(*read.save);
        } else {
            Fimber::w(QStringLiteral("Failed to read save folder %1: %2").arg(candidates[index], read.error));
        }
    }
    co_return saves;
}

QCoro::Task<QList<SaveFile>> SaveFileNotifier::build(Ref& ref) {
    auto gameTask = ref.watchFuture(GameFolderChain::gameFolder);
    const std::optional<QString> gameFolder = co_await gameTask;
    auto savesTask = ref.watchFuture(GameFolderChain::savesFolder);
    const std::optional<QString> savesFolder = co_await savesTask;
    auto reading = readAllSaves(gameFolder, savesFolder);
    QList<SaveFile> saves = co_await reading;
    co_return saves;
}
