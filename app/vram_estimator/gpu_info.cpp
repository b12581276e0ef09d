/*
 * Finds the graphics adapter with the most memory by asking the system in one of three ways: the
 * Windows registry, the DRM folder in sysfs, or the nvidia-smi program. Each way turns what it
 * reads into a list of RegAdapter entries with memory in bytes, and chooseGpuAdapter makes the
 * final choice for all of them. Programs and folders are reached only through GpuInfoSources, so
 * the same code runs on made-up output. An entry that cannot be read is left out, and the search
 * goes on with the others.
 */
#include "vram_estimator/gpu_info.h"

#include "utils/logging.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString displayAdaptersKey =
    QStringLiteral("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}");

// Works in two rounds: the first query lists the sub-keys of the display adapter class, then each
// sub-key is queried by itself for its values. A sub-key whose query fails is skipped, while a
// failed listing ends the search.
std::optional<GPUInfo> windowsGpuInfo(const GpuInfoSources& sources) {
    const QString reg = sources.findProgram(QStringLiteral("reg"));
    if (reg.isEmpty()) return std::nullopt;
    const std::optional<GpuProgramResult> listing =
        sources.runProgram(reg, {QStringLiteral("query"), displayAdaptersKey});
    if (!listing) return std::nullopt;
    if (listing->exitCode != 0) {
        Fimber::w(QStringLiteral("reg query for GPU adapters failed (exit %1)").arg(listing->exitCode));
        return std::nullopt;
    }
    QList<RegAdapter> adapters;
    for (const QString& subKey : regAdapterSubKeys(listing->standardOutput)) {
        const std::optional<GpuProgramResult> adapter = sources.runProgram(reg, {QStringLiteral("query"), subKey});
        if (adapter && adapter->exitCode == 0) adapters.append(parseRegAdapter(adapter->standardOutput));
    }
    return chooseGpuAdapter(adapters);
}

// amdgpu (and other DRM drivers) publish each card's memory; the card's name is not there.
std::optional<GPUInfo> sysfsGpuInfo(const GpuInfoSources& sources) {
    QList<RegAdapter> adapters;
    // The pattern also matches connector entries such as "card0-DP-1". They need no filter,
    // because an entry without the memory file fails to open below and is passed over.
    const QStringList cards = QDir(sources.sysfsDrmFolder)
                                  .entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& card : cards) {
        QFile total(sources.sysfsDrmFolder + QLatin1Char('/') + card + QStringLiteral("/device/mem_info_vram_total"));
        if (!total.open(QIODevice::ReadOnly)) continue;
        bool ok = false;
        const qint64 bytes = total.readAll().trimmed().toLongLong(&ok);
        // No description is known here, so a result from this path has no gpuString.
        if (ok) adapters.append({std::nullopt, bytes});
    }
    return chooseGpuAdapter(adapters);
}

// Expects one line per adapter, the memory in MiB before the first comma and the name after it.
// "8192, Some Card" gives 8192 * 1048576 = 8,589,934,592 bytes and "Some Card". Only the first
// comma divides the line, so a name may hold further commas; a line whose first part is no number
// is dropped.
std::optional<GPUInfo> nvidiaGpuInfo(const GpuInfoSources& sources) {
    const QString program = sources.findProgram(QStringLiteral("nvidia-smi"));
    if (program.isEmpty()) return std::nullopt;
    const std::optional<GpuProgramResult> result = sources.runProgram(
        program, {QStringLiteral("--query-gpu=memory.total,name"), QStringLiteral("--format=csv,noheader,nounits")});
    if (!result || result->exitCode != 0) return std::nullopt;
    QList<RegAdapter> adapters;
    for (const QString& line : result->standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma < 0) continue;
        bool ok = false;
        const qint64 mebibytes = line.left(comma).trimmed().toLongLong(&ok);
        const QString name = line.mid(comma + 1).trimmed();
        if (ok) adapters.append({name.isEmpty() ? std::nullopt : std::optional(name), mebibytes * 1048576});
    }
    return chooseGpuAdapter(adapters);
}

}  // namespace

QString GPUInfo::toString() const {
    // With 17 significant digits a byte count such as 8589934592 is written in full; the default
    // of 6 would give 8.58993e+09.
    return QStringLiteral("GPUInfo(freeVRAM: ") + QString::number(freeVRAM, 'g', 17) + QStringLiteral(", gpuString: ") +
           (gpuString ? QLatin1Char('[') + gpuString->join(QStringLiteral(", ")) + QLatin1Char(']')
                      : QStringLiteral("null")) +
           QLatin1Char(')');
}

GpuInfoSources systemGpuInfoSources() {
    GpuInfoSources sources;
#ifdef Q_OS_WIN
    sources.windows = true;
#endif
    sources.findProgram = [](const QString& name) { return QStandardPaths::findExecutable(name); };
    sources.runProgram = [](const QString& program, const QStringList& arguments) -> std::optional<GpuProgramResult> {
        QProcess process;
        process.start(program, arguments);
        // Blocks the calling thread, for at most about 5 seconds until the start and 10 more until
        // the end. A program that runs longer yields none, and the QProcess destructor then kills
        // it.
        if (!process.waitForStarted(5000) || !process.waitForFinished(10000)) return std::nullopt;
        return GpuProgramResult{process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
    };
    return sources;
}

std::optional<GPUInfo> getGPUInfo(const GpuInfoSources& sources) {
    try {
        if (sources.windows) return windowsGpuInfo(sources);
        // Sysfs goes first as it needs no program; nvidia-smi is run only when no card there
        // reports at least one byte.
        if (std::optional<GPUInfo> info = sysfsGpuInfo(sources)) return info;
        return nvidiaGpuInfo(sources);
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Failed to read GPU VRAM: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

QStringList regAdapterSubKeys(const QString& queryOutput) {
    // Matches a line ending in "\0000" or "\0001" but not one ending in "\Properties". The line is
    // trimmed first, since a carriage return left by the Windows line ending would keep the digits
    // from being last.
    static const QRegularExpression subKey(QStringLiteral(R"(\\\d{4}$)"));
    QStringList keys;
    for (const QString& line : queryOutput.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (subKey.match(trimmed).hasMatch()) keys.append(trimmed);
    }
    return keys;
}

RegAdapter parseRegAdapter(const QString& subKeyOutput) {
    static const QRegularExpression whiteSpace(QStringLiteral(R"(\s+)"));
    RegAdapter adapter;
    for (const QString& line : subKeyOutput.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.contains(QLatin1String("DriverDesc")) && trimmed.contains(QLatin1String("REG_SZ"))) {
            // Takes everything after the 6 characters of "REG_SZ", because a description can
            // contain spaces and splitting at white space would cut it.
            adapter.description = trimmed.mid(trimmed.indexOf(QLatin1String("REG_SZ")) + 6).trimmed();
        } else if (trimmed.contains(QLatin1String("HardwareInformation.qwMemorySize")) &&
                   trimmed.contains(QLatin1String("REG_QWORD"))) {
            // The number is the last word of the line, in hexadecimal: "0x200000000" loses its
            // prefix and becomes 8,589,934,592. A value that is no number or does not fit 64
            // signed bits leaves the memory unset, and chooseGpuAdapter then ignores the adapter.
            QString value = trimmed.split(whiteSpace).last();
            if (const qsizetype hex = value.indexOf(QLatin1String("0x")); hex >= 0) value.remove(hex, 2);
            bool ok = false;
            const qint64 memory = value.toLongLong(&ok, 16);
            adapter.memory = ok && !value.isEmpty() ? std::optional(memory) : std::nullopt;
        }
    }
    return adapter;
}

std::optional<GPUInfo> chooseGpuAdapter(const QList<RegAdapter>& adapters) {
    // Points into the caller's list; the values are copied out before the function returns.
    const RegAdapter* chosen = nullptr;
    for (const RegAdapter& adapter : adapters) {
        if (!adapter.memory) continue;
        if (!chosen || *adapter.memory > *chosen->memory) chosen = &adapter;
    }
    if (!chosen || *chosen->memory < 1) return std::nullopt;
    return GPUInfo{double(*chosen->memory),
                   chosen->description ? std::optional(QStringList{*chosen->description}) : std::nullopt};
}
