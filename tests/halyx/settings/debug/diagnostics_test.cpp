/*
 * Checks what the debug settings report about the process and the mods: environment variables with
 * secrets masked, memory use read from a status file, and the texts and suggestions on mod
 * compatibility. The inputs are built by hand, apart from one reading of the running process. The
 * compatibility functions share a hash keyed by zuliId(), which the test fills from the same
 * variants it passes in.
 */
#include "halyx/settings/debug/diagnostics.h"

#include "support/test_support.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

ModVariant compatibilityVariant(const QString& id, const QString& version) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.version = Version::parse(version);
    return variant;
}

// The same table drives the name check and the JSON, so both must agree on what is secret. PWD is
// listed to show that it is not taken for a password, unlike PGPASSWORD.
TEST(EnvironmentMasking, NamesThatMayHoldSecretsAreMaskedInAnyCase) {
    const struct {
        const char* name;
        bool secret;
    } cases[] = {
        {"GITHUB_TOKEN", true},      {"aws_secret_access_key", true}, {"PGPASSWORD", true},
        {"Api_Key", true},           {"HTTP_AUTHORIZATION", true},    {"GOOGLE_APPLICATION_CREDENTIALS", true},
        {"session_cookie", true},    {"HOME", false},                 {"PATH", false},
        {"XDG_DATA_HOME", false},    {"LANG", false},                 {"PWD", false},
    };
    QProcessEnvironment environment;
    for (const auto& c : cases) {
        EXPECT_EQ(isSecretEnvironmentName(QLatin1String(c.name)), c.secret) << c.name;
        environment.insert(QLatin1String(c.name), QStringLiteral("value-of-") + QLatin1String(c.name));
    }
    const Json shown = environmentVariablesJson(environment);
    // Secret variables stay in the output with a masked value; none is dropped.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (const auto& c : cases) {
        const std::string value = shown.at(c.name).get<std::string>();
        if (c.secret) {
            EXPECT_EQ(value, maskedEnvironmentValue) << c.name;
        } else {
            EXPECT_EQ(value, std::string("value-of-") + c.name) << c.name;
        }
    }
    // Searches the whole dump, so a secret value showing up anywhere would raise the count above
    // the five plain variables.
    EXPECT_EQ(QString::fromStdString(shown.dump(2)).count(QStringLiteral("value-of-")), 5);
}

class ProcessMemoryTest : public TempFolderTest {};

TEST_F(ProcessMemoryTest, ResidentAndPeakComeFromTheStatusFileInBytes) {
    // VmPeak is there as a trap: the peak has to come from VmHWM. The file counts in kB, so 2048
    // becomes 2048 * 1024 = 2097152 bytes.
    const QString status = writeFile(QStringLiteral("status"),
                                     "Name:\thalyx\nVmPeak:\t  999 kB\nVmHWM:\t    4096 kB\nVmRSS:\t    2048 kB\nThreads:\t4\n");
    const ProcessMemory memory = readProcessMemory(status);
    EXPECT_EQ(memory.resident, 2048 * 1024);
    EXPECT_EQ(memory.peakResident, 4096 * 1024);

    // A file without these lines and a file that does not exist both give empty values, not zero.
    const ProcessMemory none = readProcessMemory(writeFile(QStringLiteral("other"), "Name:\tx\n"));
    EXPECT_FALSE(none.resident.has_value());
    EXPECT_FALSE(none.peakResident.has_value());
    EXPECT_FALSE(readProcessMemory(path(QStringLiteral("missing"))).resident.has_value());

    // This process: something resident, the peak at least as much.
    const ProcessMemory own = readProcessMemory();
    // Both values are dereferenced below, so the test stops here if either is empty.
    ASSERT_TRUE(own.resident && own.peakResident);
    EXPECT_GT(*own.resident, 0);
    EXPECT_GE(*own.peakResident, *own.resident);
}

TEST(CompatibilityTexts, TheLookupTheListAndTheSuggestions) {
    ScopedAppLanguage english(QLocale::English);
    const QList<ModVariant> variants = {compatibilityVariant(QStringLiteral("zeta"), QStringLiteral("2.0")),
                                        compatibilityVariant(QStringLiteral("alpha"), QStringLiteral("1.0")),
                                        compatibilityVariant(QStringLiteral("alphabet"), QStringLiteral("3"))};
    QHash<QString, DependencyCheck> compatibility;
    for (const ModVariant& variant : variants) compatibility.insert(variant.zuliId(), DependencyCheck());
    DependencyCheck incompatible;
    incompatible.gameCompatibility = GameCompatibility::incompatible;
    // Inserting under an existing key replaces the value, so alpha is now the only incompatible
    // entry of the three.
    compatibility.insert(variants[1].zuliId(), incompatible);

    EXPECT_EQ(compatibilityLookupText(QString(), compatibility), QStringLiteral("(no search):\n(id not found)"));
    // The lookup wants the complete key; the start of one, such as "alph", finds nothing.
    EXPECT_EQ(compatibilityLookupText(QStringLiteral("alph"), compatibility), QStringLiteral("alph:\n(id not found)"));
    EXPECT_EQ(compatibilityLookupText(variants[1].zuliId(), compatibility),
              variants[1].zuliId() + QStringLiteral(":\n") + incompatible.toString());

    const QStringList lines = allModsCompatibilityText(variants, compatibility).split(u'\n');
    // Three parts from the split also mean that there is no line break after the last entry. The
    // order is that of the list, with zeta first, not that of the hash.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], variants[0].zuliId() + QStringLiteral(": ") + DependencyCheck().toString());
    EXPECT_EQ(lines[1], variants[1].zuliId() + QStringLiteral(": ") + incompatible.toString());
    EXPECT_EQ(allModsCompatibilityText({}, {}), QString());

    // An empty search suggests every variant.
    EXPECT_EQ(compatibilitySuggestions(variants, QString()).size(), 3);
    // "alpha" matches alpha and alphabet but not zeta, in list order. Unlike the environment names
    // above, the match depends on case, so "ALPHA" finds nothing.
    EXPECT_EQ(compatibilitySuggestions(variants, QStringLiteral("alpha")),
              (QStringList{variants[1].zuliId(), variants[2].zuliId()}));
    EXPECT_TRUE(compatibilitySuggestions(variants, QStringLiteral("ALPHA")).isEmpty());
}

}  // namespace
