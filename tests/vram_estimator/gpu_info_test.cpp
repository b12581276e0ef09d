/*
 * Checks how the amount of graphics memory and the card's name are found: first the steps that
 * parse reg output and choose an adapter, then getGPUInfo as a whole. The fixture hands getGPUInfo
 * sources whose program lookup and program run are lambdas, so no real tool is started, and whose
 * sysfs folder lies in the test's temp folder. The lambdas read the fixture's members at the
 * moment of the call, so a test steers them by setting the installed programs or the exit code and
 * then looks at the recorded command lines.
 */
#include "vram_estimator/gpu_info.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The class key itself and its Configuration subkey are there to be passed over; the numbered keys
// 0000 and 0001 are the two adapters expected.
const char* regListing = R"(
HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}
    Class    REG_SZ    Display

HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}\0000
HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}\0001
HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}\Configuration
)";

// A null argument leaves its line out, which gives an adapter without that value.
QString regAdapterOutput(const char* description, const char* memory) {
    QString text = QStringLiteral("\nHKEY_LOCAL_MACHINE\\...\\0000\n");
    if (description) text += QStringLiteral("    DriverDesc    REG_SZ    %1\n").arg(QLatin1String(description));
    if (memory)
        text += QStringLiteral("    HardwareInformation.qwMemorySize    REG_QWORD    %1\n").arg(QLatin1String(memory));
    return text;
}

TEST(GpuInfoTest, ReadsTheDisplayAdaptersFromRegOutput) {
    EXPECT_EQ(regAdapterSubKeys(QString::fromLatin1(regListing)).size(), 2);
    EXPECT_TRUE(regAdapterSubKeys(QString::fromLatin1(regListing)).first().endsWith(QStringLiteral("\\0000")));

    // The memory is a hexadecimal count of bytes: 0x200000000 is 2 * 16^8 = 8589934592. A readable
    // zero stays 0, while "0x" and "0xZZ" give no value but keep the description.
    const struct {
        const char* description;
        const char* memory;
        RegAdapter adapter;
    } adapters[] = {
        {"NVIDIA GeForce RTX 3070", "0x200000000", {QStringLiteral("NVIDIA GeForce RTX 3070"), 8589934592}},
        {"Intel UHD", "0x0", {QStringLiteral("Intel UHD"), 0}},
        {"Broken", "0x", {QStringLiteral("Broken"), std::nullopt}},
        {"Worse", "0xZZ", {QStringLiteral("Worse"), std::nullopt}},
        {nullptr, "0x100000000", {std::nullopt, 4294967296}},
    };
    for (const auto& a : adapters)
        EXPECT_EQ(parseRegAdapter(regAdapterOutput(a.description, a.memory)), a.adapter) << a.memory;

    const RegAdapter four{QStringLiteral("Four"), 4294967296};
    const RegAdapter eight{QStringLiteral("Eight"), 8589934592};
    const RegAdapter otherEight{QStringLiteral("Other"), 8589934592};
    // The adapter with the most memory wins wherever it stands in the list, and of two equal ones
    // the first is kept, so all three orders give "Eight".
    for (const auto& order :
         {QList<RegAdapter>{four, eight}, QList<RegAdapter>{eight, four}, QList<RegAdapter>{eight, otherEight}}) {
        EXPECT_EQ(chooseGpuAdapter(order), (GPUInfo{8589934592.0, QStringList{QStringLiteral("Eight")}}));
    }
    // An adapter with zero or unknown memory is no result at all, but one without a name still is.
    EXPECT_EQ(chooseGpuAdapter({{QStringLiteral("Zero"), 0}}), std::nullopt);
    EXPECT_EQ(chooseGpuAdapter({{QStringLiteral("None"), std::nullopt}}), std::nullopt);
    EXPECT_EQ(chooseGpuAdapter({{std::nullopt, 1024}}), (GPUInfo{1024.0, std::nullopt}));
    EXPECT_EQ((GPUInfo{1024.0, QStringList{QStringLiteral("Card")}}).toString(),
              QStringLiteral("GPUInfo(freeVRAM: 1024, gpuString: [Card])"));
}

class GpuInfoSourcesTest : public TempFolderTest {
protected:
    GpuInfoSources sources() {
        GpuInfoSources s;
        s.sysfsDrmFolder = path(QStringLiteral("drm"));
        s.findProgram = [this](const QString& name) {
            return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
        s.runProgram = [this](const QString& program, const QStringList& arguments) -> std::optional<GpuProgramResult> {
            calls.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            if (program.endsWith(QLatin1String("nvidia-smi")))
                return GpuProgramResult{0, QStringLiteral("8192, NVIDIA GeForce RTX 3070\n")};
            // A query for one adapter is told from the listing by its second argument, the key
            // ending in 0000 or 0001. Any other reg call gets the listing.
            if (arguments.size() == 2 && arguments.at(1).endsWith(QLatin1String("\\0000"))) {
                return GpuProgramResult{0, regAdapterOutput("Radeon", "0x100000000")};
            }
            if (arguments.size() == 2 && arguments.at(1).endsWith(QLatin1String("\\0001"))) {
                return GpuProgramResult{0, regAdapterOutput("GeForce", "0x200000000")};
            }
            return GpuProgramResult{regExit, QString::fromLatin1(regListing)};
        };
        return s;
    }
    QStringList installed;
    QStringList calls;
    // Exit code of the listing call; the answers for single adapters stay at 0.
    int regExit = 0;
};

TEST_F(GpuInfoSourcesTest, TakesTheCardsMemoryFromSysfsElseNvidiaSmiElseNothing) {
    EXPECT_EQ(getGPUInfo(sources()), std::nullopt);
    installed = {QStringLiteral("nvidia-smi")};
    // nvidia-smi is asked without units and its figure counts MiB: 8192 * 1048576 = 8589934592.
    EXPECT_EQ(getGPUInfo(sources()), (GPUInfo{8589934592.0, QStringList{QStringLiteral("NVIDIA GeForce RTX 3070")}}));
    EXPECT_EQ(calls.last(),
              QStringLiteral("/usr/bin/nvidia-smi --query-gpu=memory.total,name --format=csv,noheader,nounits"));
    // The larger card wins, the line break after the number is tolerated, and the connector folder
    // card1-DP-1, which has no memory file, does no harm. sysfs gives no name.
    writeFile(QStringLiteral("drm/card0/device/mem_info_vram_total"), "4294967296\n");
    writeFile(QStringLiteral("drm/card1/device/mem_info_vram_total"), "17163091968\n");
    writeFile(QStringLiteral("drm/card1-DP-1/status"), "connected\n");
    calls.clear();
    EXPECT_EQ(getGPUInfo(sources()), (GPUInfo{17163091968.0, std::nullopt}));
    // nvidia-smi is still installed here, so the empty list shows that an answer from sysfs ends
    // the search.
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(GpuInfoSourcesTest, AsksRegForEachAdapterOnWindows) {
    GpuInfoSources windows = sources();
    windows.windows = true;
    EXPECT_EQ(getGPUInfo(windows), std::nullopt);  // no reg tool
    installed = {QStringLiteral("reg")};
    EXPECT_EQ(getGPUInfo(sources()), std::nullopt);  // not Windows: reg is never asked
    windows = sources();
    windows.windows = true;
    EXPECT_EQ(getGPUInfo(windows), (GPUInfo{8589934592.0, QStringList{QStringLiteral("GeForce")}}));
    // One call for the listing and one for each of its two adapters.
    EXPECT_EQ(calls.size(), 3);
    // The listing's text is still complete, so it is the exit code that makes it count for
    // nothing.
    regExit = 1;
    EXPECT_EQ(getGPUInfo(windows), std::nullopt);
}

}  // namespace
