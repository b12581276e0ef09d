#pragma once

// The graphics adapter's memory, to set the estimate against. Read from what the system
// offers without running anything unknown: on Windows the display adapters' registry keys
// through the system's `reg` tool, on Linux the DRM card's "mem_info_vram_total" in sysfs,
// else NVIDIA's own `nvidia-smi` when it is installed.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct GPUInfo {
    // The adapter's memory size in bytes (not what is free at the moment).
    double freeVRAM = 0;
    // The adapter's description lines; none when it has none.
    std::optional<QStringList> gpuString = {};

    // "GPUInfo(freeVRAM: 8589934592, gpuString: [Radeon])".
    QString toString() const;
    bool operator==(const GPUInfo&) const = default;
};

// One run of a program by its path and an argument list (never a shell): its exit code and
// standard output, or none when it could not be started.
struct GpuProgramResult {
    int exitCode = 0;
    QString standardOutput;
};
using GpuProgramRunner =
    std::function<std::optional<GpuProgramResult>(const QString& program, const QStringList& arguments)>;

// Where the adapter's figures come from; tests hand in their own folders and programs.
struct GpuInfoSources {
    QString sysfsDrmFolder = QStringLiteral("/sys/class/drm");
    GpuProgramRunner runProgram;
    // The path of an installed program by name; empty when it is not installed.
    std::function<QString(const QString& name)> findProgram;
    bool windows = false;
};

// The sources of this machine.
GpuInfoSources systemGpuInfoSources();

// The adapter with the most memory, or none; never fails (each failure is a warning and none).
std::optional<GPUInfo> getGPUInfo(const GpuInfoSources& sources = systemGpuInfoSources());

// The pieces of the Windows reading, on the `reg` tool's output text.
// The display adapters' sub-keys: the trimmed lines ending in a backslash and four digits.
QStringList regAdapterSubKeys(const QString& queryOutput);
struct RegAdapter {
    std::optional<QString> description;
    std::optional<qint64> memory;
    bool operator==(const RegAdapter&) const = default;
};
// "DriverDesc" and "HardwareInformation.qwMemorySize" of one sub-key's output.
RegAdapter parseRegAdapter(const QString& subKeyOutput);
// The adapter with strictly the most memory (the earlier on a tie), when that is at least 1.
std::optional<GPUInfo> chooseGpuAdapter(const QList<RegAdapter>& adapters);
