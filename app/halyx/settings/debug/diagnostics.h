#pragma once

// The facts and read-only views of the debug section's diagnostics card: the process's
// memory, its environment with secrets masked, and the compatibility of the installed variants.

#include "models/dependency_checks.h"
#include "models/mod_variant.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

struct ProcessMemory {
    // Bytes; none when the system does not say.
    std::optional<qint64> resident;
    std::optional<qint64> peakResident;
};

// VmRSS and VmHWM of a /proc status file (this process's by default).
ProcessMemory readProcessMemory(const QString& statusFile = QStringLiteral("/proc/self/status"));

// Whether an environment variable's name looks like it holds a secret: it contains TOKEN,
// SECRET, PASS, KEY, AUTH, CREDENTIAL or COOKIE in any letter case.
bool isSecretEnvironmentName(const QString& name);
// What a masked value shows instead of the value.
inline constexpr const char* maskedEnvironmentValue = "********";
// The environment as one JSON object of names and values, secrets masked.
Json environmentVariablesJson(const QProcessEnvironment& environment);

// The compatibility lookup of one variant id: the search text ("(no search)" when empty), ":",
// a line break, then the variant's compatibility text, or "(id not found)".
QString compatibilityLookupText(const QString& search, const QHash<QString, DependencyCheck>& compatibility);
// One line per entry of the compatibility map, "<variant id>: <compatibility text>", in the
// order of the installed variants (entries of no installed variant last, by id).
QString allModsCompatibilityText(const QList<ModVariant>& variants,
                                 const QHash<QString, DependencyCheck>& compatibility);
// The ids of the installed variants, in their order, that contain `search` (case-sensitive;
// an empty search keeps all).
QStringList compatibilitySuggestions(const QList<ModVariant>& variants, const QString& search);
