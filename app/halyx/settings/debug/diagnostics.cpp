/*
 * Turns a process status file, a process environment and a map of compatibility results into
 * values and text for display. A memory figure that cannot be found stays none rather than zero.
 * The compatibility functions share one key, the variant's zuliId(), and take their order from the
 * variant list because the map has none.
 */
#include "halyx/settings/debug/diagnostics.h"

#include "l10n/app_localizations.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

std::optional<qint64> statusKilobytes(const QString& status, const QString& field) {
    // The multiline option lets ^ match at the start of each line, so the field is found wherever
    // its line stands. "VmRSS:   2048 kB" captures 2048 and yields 2048 * 1024 = 2097152 bytes.
    const QRegularExpression line(QStringLiteral("^%1:\\s*(\\d+)\\s*kB").arg(field), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(status);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 kilobytes = match.captured(1).toLongLong(&ok);
    // A run of digits too large for 64 bits fails the conversion and counts as not given.
    if (!ok) return std::nullopt;
    return kilobytes * 1024;
}

}  // namespace

ProcessMemory readProcessMemory(const QString& statusFile) {
    QFile file(statusFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString status = QString::fromUtf8(file.readAll());
    return {statusKilobytes(status, QStringLiteral("VmRSS")), statusKilobytes(status, QStringLiteral("VmHWM"))};
}

bool isSecretEnvironmentName(const QString& name) {
    static const QStringList parts = {QStringLiteral("TOKEN"), QStringLiteral("SECRET"),     QStringLiteral("PASS"),
                                      QStringLiteral("KEY"),   QStringLiteral("CREDENTIAL"), QStringLiteral("AUTH"),
                                      QStringLiteral("COOKIE")};
    return std::any_of(parts.begin(), parts.end(),
                       [&name](const QString& part) { return name.contains(part, Qt::CaseInsensitive); });
}

Json environmentVariablesJson(const QProcessEnvironment& environment) {
    Json object = Json::object();
    for (const QString& name : environment.keys()) {
        object[toStd(name)] =
            isSecretEnvironmentName(name) ? std::string(maskedEnvironmentValue) : toStd(environment.value(name));
    }
    return object;
}

QString compatibilityLookupText(const QString& search, const QHash<QString, DependencyCheck>& compatibility) {
    const QString searched = search.isEmpty() ? appText("debug.noSearch"_msg) : search;
    const auto found = compatibility.constFind(search);
    const QString result = found == compatibility.constEnd() ? appText("debug.idNotFound"_msg) : found->toString();
    return searched + QStringLiteral(":\n") + result;
}

QString allModsCompatibilityText(const QList<ModVariant>& variants,
                                 const QHash<QString, DependencyCheck>& compatibility) {
    QStringList lines;
    QStringList listed;
    for (const ModVariant& variant : variants) {
        const QString id = variant.zuliId();
        const auto found = compatibility.constFind(id);
        // Variants that share an id give one line between them, and a variant without a check
        // gives none.
        if (found == compatibility.constEnd() || listed.contains(id)) continue;
        lines << id + QStringLiteral(": ") + found->toString();
        listed << id;
    }
    QStringList rest;
    // A QHash iterates in no fixed order, so the leftover ids are collected and sorted to keep the
    // text stable between calls.
    for (auto it = compatibility.constBegin(); it != compatibility.constEnd(); ++it) {
        if (!listed.contains(it.key())) rest << it.key();
    }
    rest.sort();
    for (const QString& id : rest) lines << id + QStringLiteral(": ") + compatibility.value(id).toString();
    return lines.join(u'\n');
}

QStringList compatibilitySuggestions(const QList<ModVariant>& variants, const QString& search) {
    QStringList ids;
    for (const ModVariant& variant : variants) {
        const QString id = variant.zuliId();
        if (id.contains(search, Qt::CaseSensitive)) ids << id;
    }
    return ids;
}
