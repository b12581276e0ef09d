// The audit page alone over a made-up log: one installed mod with an icon (named by its
// variant), a switch of versions made in one burst, a mod since removed (its bare id) and a
// deletion, in the gallery's own configuration folder.

#include "gallery_sections.h"

#include "mod_manager/ui/audit_page.h"
#include "models/mod_variant.h"
#include "models/version.h"
#include "utils/constants.h"
#include "utils/state/provider_container.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

// Creates the missing parent folders and replaces an existing file. If the file can't be opened,
// nothing is written and the caller isn't told.
void writePreviewFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// The JSON is joined by hand without escaping, so no argument may hold a quote or a backslash. The
// time keeps its milliseconds, without which two entries 400 ms apart could show the same time.
QByteArray auditEntryJson(const QByteArray& zuliId, const QDateTime& time, const char* action, const char* reason) {
    return QByteArray(R"({"zuliId": ")") + zuliId + R"(", "timestamp": ")" +
           time.toString(Qt::ISODateWithMs).toUtf8() + R"(", "action": ")" + action + R"(", "reason": ")" + reason +
           R"("})";
}

}  // namespace

// Writes the mod folder and the log first and builds the page last, so the files are there when it
// looks for them. The options must hold a container, as it is dereferenced here.
QWidget* buildAuditPagePreview(const GalleryOptions& options) {
    const QString mod = galleryModsFolder() + QStringLiteral("/AlphaBetaGamma");
    // Written before the icon, because this call creates the mod's folder and QImage::save() does
    // not.
    writePreviewFile(mod + QStringLiteral("/mod_info.json"),
                     R"({"id": "abg", "name": "Alpha Beta Gamma", "version": "1.3", "gameVersion": "0.97a-RC11"})");
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(QColor(0xFF2E7D32));
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before save(). The inner square of 24 pixels leaves a margin of 12 on each side.
    QPainter(&icon).fillRect(12, 12, 24, 24, QColor(0xFFFDD418));
    icon.save(mod + QStringLiteral("/icon.png"));

    const QDateTime start(QDate(2026, 12, 17), QTime(21, 14, 2));
    // The version switch is the pair in the middle: 1.2 is disabled at 22:14:02 and 1.3 enabled
    // 400 ms later, with the same reason.
    const QByteArray entries[] = {
        auditEntryJson("oldmod-0.9", start, "delete", "Deleted from the mods page"),
        auditEntryJson(createZuliId(QStringLiteral("abg"), Version::parse(QStringLiteral("1.2"))).toUtf8(),
                       start.addSecs(3600), "disable", "Switched to version 1.3"),
        auditEntryJson(createZuliId(QStringLiteral("abg"), Version::parse(QStringLiteral("1.3"))).toUtf8(),
                       start.addSecs(3600).addMSecs(400), "enable", "Switched to version 1.3"),
        auditEntryJson("lw_lazylib-2.8", start.addSecs(7200), "enable", "Required by abg"),
    };
    QByteArray log = R"({"auditLog": [)";
    // The entry's address equals the start of the array for the first one alone, so a comma goes
    // before all the others and none is left at the end.
    for (const QByteArray& entry : entries) log += (&entry == entries ? "" : ", ") + entry;
    log += "]}";
    writePreviewFile(Constants::configDataFolderPath() + QStringLiteral("/mod_audit_log.json"), log);

    auto* page = new AuditPage(*options.container, nullptr);
    page->resize(350, 520);
    return page;
}
