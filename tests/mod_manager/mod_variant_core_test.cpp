/*
 * Checks on disk how ModVariantCore switches a mod folder off and on by renaming its
 * mod_info.json. The tests write marker files, call the fixture's core and then look at the
 * folder, so the proof lies in the names and contents left behind. RestoreCase rows feed the
 * parameterized restore test, which lists the folder before the call and derives from that what
 * must stand there afterwards. Bricking and batched renames have tests of their own, where a
 * refusal is a FileSystemException and the files stay as they were.
 */
#include "mod_manager/mod_variant_core.h"

#include "support/test_support.h"
#include "utils/files/file_system_exception.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>


namespace {

class ModVariantCoreTest : public TempFolderTest {
protected:
    ModVariant variantIn(const QString& folder, bool markerInPlace) {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("m");
        variant.modInfo.version = Version::parse(QStringLiteral("1.0"));
        variant.modFolder = path(folder);
        variant.hasNonBrickedModInfo = markerInPlace;
        return variant;
    }
    QStringList filesIn(const QString& folder) const {
        // QDir's default order ignores case and names.sort() does not; sorting here and again
        // after an append keeps both sides of a comparison alike.
        QStringList names = QDir(path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    ModVariantCore core;
};

struct RestoreCase {
    // Also serves as the test's name suffix, so it may hold just letters, digits and underscores
    // and must be unique in the suite.
    const char* name;
    QStringList files;
    // Disabled forms that exist as files but cannot be written (read-only).
    QStringList unwritable;
    // Folders under a marker's name: no marker at all.
    QStringList folders;
    QString restored;  // empty: nothing is renamed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in RestoreCase's namespace;
// without it a failing case is printed as raw bytes.
void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.name; }

class RestoreOrderTest : public ModVariantCoreTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreOrderTest, TheFirstWritableDisabledFormIsRenamedBack) {
    const RestoreCase& c = GetParam();
    // Permission bits do not bind a privileged user such as root, so cases with read-only files
    // end here when the helper returns true.
    if (!c.unwritable.isEmpty() && rerunWithoutPermissionOverrides()) return;
    for (const QString& file : c.files) writeFile(QStringLiteral("v/") + file, QByteArray("{\"id\": \"m\"}"));
    for (const QString& file : c.unwritable) {
        const QString written = writeFile(QStringLiteral("v/") + file, QByteArray("{\"id\": \"m\"}"));
        ASSERT_TRUE(QFile::setPermissions(written, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    for (const QString& folder : c.folders) QDir().mkpath(path(QStringLiteral("v/") + folder));
    // Taken after the setup and before the call. For allThree, mod_info.json.disabled leaves the
    // list and mod_info.json enters it while the two longer names stay; an empty restored demands
    // an unchanged list.
    QStringList expected = filesIn(QStringLiteral("v"));
    if (!c.restored.isEmpty()) {
        expected.removeOne(c.restored);
        expected.append(QStringLiteral("mod_info.json"));
        expected.sort();
    }
    // The flag is false in every case, even in activeAlreadyThere, where the file on disk has to
    // be what stops the rename.
    core.unbrickModInfoFile(variantIn(QStringLiteral("v"), false));
    EXPECT_EQ(filesIn(QStringLiteral("v")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreOrderTest,
    ::testing::Values(
        RestoreCase{"allThree",
                    {"mod_info.json.disabled-by-ZULI", "mod_info.json.disabled-by-Halyx", "mod_info.json.disabled"},
                    {},
                    {},
                    "mod_info.json.disabled"},
        RestoreCase{"halyxBeforeZuli", {"mod_info.json.disabled-by-ZULI", "mod_info.json.disabled-by-Halyx"}, {}, {},
                    "mod_info.json.disabled-by-Halyx"},
        RestoreCase{"zuliAlone", {"mod_info.json.disabled-by-ZULI"}, {}, {}, "mod_info.json.disabled-by-ZULI"},
        RestoreCase{"unwritableFirstIsSkipped", {"mod_info.json.disabled-by-Halyx"}, {"mod_info.json.disabled"}, {},
                    "mod_info.json.disabled-by-Halyx"},
        RestoreCase{"noneWritable", {}, {"mod_info.json.disabled", "mod_info.json.disabled-by-ZULI"}, {}, ""},
        RestoreCase{"aFolderIsNoMarker", {"mod_info.json.disabled-by-ZULI"}, {}, {"mod_info.json.disabled"},
                    "mod_info.json.disabled-by-ZULI"},
        // The marker is in place after all: the disabled copy beside it is not moved over it.
        RestoreCase{"activeAlreadyThere", {"mod_info.json", "mod_info.json.disabled"}, {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModVariantCoreTest, AReadOnlyDisabledFormIsPassedOver) {
    if (rerunWithoutPermissionOverrides()) return;
    writeFile(QStringLiteral("v/mod_info.json.disabled"), "{}");
    writeFile(QStringLiteral("v/mod_info.json.disabled-by-Halyx"), "{}");
    // The form that would come first loses its write permission, so the Halyx form is renamed just
    // because this one is passed over.
    QFile::setPermissions(path(QStringLiteral("v/mod_info.json.disabled")), QFile::ReadOwner);
    core.unbrickModInfoFile(variantIn(QStringLiteral("v"), false));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("v/mod_info.json.disabled"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("v/mod_info.json.disabled-by-Halyx"))));
}

TEST_F(ModVariantCoreTest, BrickingRenamesTheMarkerAndNeverReplacesADisabledOne) {
    writeFile(QStringLiteral("a/mod_info.json"), "active");
    core.brickModInfoFile(path(QStringLiteral("a")), QStringLiteral("m-1.0"));
    EXPECT_EQ(filesIn(QStringLiteral("a")), QStringList{QStringLiteral("mod_info.json.disabled")});

    // Nothing to disable: nothing happens.
    core.brickModInfoFile(path(QStringLiteral("a")), QStringLiteral("m-1.0"));
    EXPECT_EQ(filesIn(QStringLiteral("a")), QStringList{QStringLiteral("mod_info.json.disabled")});

    writeFile(QStringLiteral("b/mod_info.json"), "active");
    writeFile(QStringLiteral("b/mod_info.json.disabled"), "the author's other copy");
    // The target name is taken. A plain POSIX rename would replace it silently, so the contents
    // are read back below; the name alone would not show the loss.
    EXPECT_THROW(core.brickModInfoFile(path(QStringLiteral("b")), QStringLiteral("m-1.0")), FileSystemException);
    QFile kept(path(QStringLiteral("b/mod_info.json.disabled")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the author's other copy"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("b/mod_info.json"))));
}

TEST_F(ModVariantCoreTest, AFailedRenameUndoesTheOnesBeforeIt) {
    writeFile(QStringLiteral("a/mod_info.json"), "a");
    writeFile(QStringLiteral("b/mod_info.json"), "b");
    writeFile(QStringLiteral("c/mod_info.json.disabled"), "c");
    // Nothing creates this source, so the third rename fails once two have succeeded. It has to
    // stand last: as the first entry it would leave nothing to undo.
    const QString missing = path(QStringLiteral("d/mod_info.json.disabled"));
    const QList<ModVariantCore::MarkerRename> renames{
        {path(QStringLiteral("a/mod_info.json")), path(QStringLiteral("a/mod_info.json.disabled")), "a"},
        {path(QStringLiteral("b/mod_info.json")), path(QStringLiteral("b/mod_info.json.disabled")), "b"},
        {missing, path(QStringLiteral("d/mod_info.json")), "d"},
    };
    EXPECT_THROW(core.applyRenames(renames), FileSystemException);
    EXPECT_EQ(filesIn(QStringLiteral("a")), QStringList{QStringLiteral("mod_info.json")});
    EXPECT_EQ(filesIn(QStringLiteral("b")), QStringList{QStringLiteral("mod_info.json")});
    EXPECT_EQ(filesIn(QStringLiteral("c")), QStringList{QStringLiteral("mod_info.json.disabled")});
}

}  // namespace
