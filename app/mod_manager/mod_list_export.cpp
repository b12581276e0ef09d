/*
 * Turns the installed mods into CSV or a readable list, and puts text on the clipboard with a
 * notice. Both exports describe a mod by the variant that findFirstEnabledOrHighestVersion picks.
 * copyTextToClipboard reads its hooks from the container at each call, and the clipboard and the
 * notice fall back separately when their hook is not set.
 */
#include "mod_manager/mod_list_export.h"

#include "l10n/app_localizations.h"
#include "utils/json/record_mapping.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"

#include <QClipboard>
#include <QGuiApplication>

const StateProvider<ModListExportHooks> modListExportHooks(QStringLiteral("modListExportHooks"), {});

namespace {

// A cell a spreadsheet would evaluate is turned into plain text.
QString neutralizeFormula(const QString& cell) {
    if (cell.isEmpty()) return cell;
    const QChar first = cell.front();
    // The check looks at the first character only, so a harmless cell such as -5 is also exported
    // as '-5.
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@') return QLatin1Char('\'') + cell;
    return cell;
}

QString cellText(const Json& value) {
    if (value.is_null()) return QString();
    return jsonTextForm(value);
}

// Takes the cells by column name from the variant's JSON form, with modTypes filled in here from
// the computed types. A mod without a variant gives an empty list, which csvLine turns into a bare
// line end.
QStringList modRow(const Mod& mod) {
    const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion();
    if (!shown) return {};
    Json values = toJson(shown->modInfo);
    Json types = Json::array();
    for (ModType type : shown->modInfo.modTypes()) {
        types.push_back(type == ModType::utility ? "utility" : "totalConversion");
    }
    values["modTypes"] = types;
    QStringList row;
    for (const QString& column : modCsvColumns()) {
        const std::string key = toStd(column);
        // A key the JSON lacks still gets an empty cell, which keeps later cells under their
        // headers.
        row.append(values.contains(key) ? cellText(values[key]) : QString());
    }
    return row;
}

QString csvLine(const QStringList& row) {
    QStringList fields;
    fields.reserve(row.size());
    // The apostrophe goes on before the escaping, so it lands inside the quotes when the cell
    // needs them.
    for (const QString& cell : row) fields.append(escapeCsvValue(neutralizeFormula(cell)));
    return fields.join(u',') + QStringLiteral("\r\n");
}

}  // namespace

const QStringList& modCsvColumns() {
    static const QStringList columns{QStringLiteral("id"),           QStringLiteral("name"),
                                     QStringLiteral("version"),      QStringLiteral("description"),
                                     QStringLiteral("gameVersion"),  QStringLiteral("author"),
                                     QStringLiteral("dependencies"), QStringLiteral("originalGameVersion"),
                                     QStringLiteral("isUtility"),    QStringLiteral("isTotalConversion"),
                                     QStringLiteral("sortString"),   QStringLiteral("modTypes")};
    return columns;
}

QString allModsAsCsv(const QList<Mod>& mods) {
    QString csv = csvLine(modCsvColumns());
    for (const Mod& mod : mods) csv += csvLine(modRow(mod));
    return csv;
}

QString modListAsText(const QList<Mod>& mods) {
    QStringList lines;
    lines.reserve(mods.size());
    for (const Mod& mod : mods) {
        const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion();
        const QString name = shown && shown->modInfo.name ? *shown->modInfo.name : QStringLiteral("null");
        const QString version =
            shown && shown->modInfo.version ? shown->modInfo.version->toString() : QStringLiteral("null");
        lines.append(name + QStringLiteral("  v") + version + QStringLiteral("  [") + mod.id() + QLatin1Char(']'));
    }
    // The count is filled in before the lines are appended, so a "%1" in a mod's name stays as it
    // is.
    return QStringLiteral("Mods (%1)\n").arg(mods.size()) + lines.join(u'\n');
}

void copyTextToClipboard(ProviderContainer& container, const QString& text, const QString& message, QObject* context) {
    const ModListExportHooks hooks = container.read(modListExportHooks);
    if (hooks.setClipboardText) {
        hooks.setClipboardText(text);
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        // QClipboard needs a QGuiApplication; the cast above gives null for a console application
        // or when there is no application at all.
        QGuiApplication::clipboard()->setText(text);
    } else {
        Fimber::w(QStringLiteral("No clipboard to copy the mod list to."));
        // Leaves before the notice, so nothing claims that the text was copied.
        return;
    }
    constexpr std::chrono::milliseconds duration = std::chrono::seconds(4);
    if (hooks.showMessage) {
        hooks.showMessage(context, message, duration);
    } else {
        Fimber::i(message);
    }
}

void copyModListToClipboardFromMods(ProviderContainer& container, const QList<Mod>& mods, QObject* context) {
    copyTextToClipboard(container, modListAsText(mods), appText("modListExport.copied"_msg), context);
}
