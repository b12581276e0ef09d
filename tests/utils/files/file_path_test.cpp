/*
 * Checks how paths are normalised, joined and taken apart, mostly as pure text work. The platform
 * is an argument or part of the function, so Windows rules can be tested on another system. Tables
 * of cases feed the parameterised tests, and only the last fixture creates real files, to tell
 * files, folders and missing paths apart.
 */
#include "utils/files/file_path.h"

#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

// workingFolder completes a path that lacks a drive or a root; a full path such as C:/ ignores it.
struct WindowsNormalizeCase {
    const char* path;
    const char* workingFolder;
    const char* expected;
};

class WindowsNormalize : public ::testing::TestWithParam<WindowsNormalizeCase> {};

TEST_P(WindowsNormalize, GivesAbsoluteBackslashPathWithoutDots) {
    const auto& c = GetParam();
    EXPECT_EQ(normalizeWindowsPath(QString::fromUtf8(c.path), QString::fromUtf8(c.workingFolder)).toStdString(),
              c.expected);
}

// A path starting with one backslash takes just the drive of the working folder: \Games\x gives
// D:\Games\x. A drive without a backslash is relative to the working folder if the drives match,
// ignoring case, so d:mods gives D:\work\mods; on another drive it starts at the root, so E:mods
// gives E:\mods. Surplus .. parts stop at the drive root or at \\server\share.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsNormalize,
    ::testing::Values(
        WindowsNormalizeCase{"C:/Games/Starsector/mods", "D:\\work", "C:\\Games\\Starsector\\mods"},
        WindowsNormalizeCase{"C:\\Games\\\\Starsector\\.\\mods\\", "D:\\work", "C:\\Games\\Starsector\\mods"},
        WindowsNormalizeCase{"C:/Games/Starsector/../Other/./x", "D:\\work", "C:\\Games\\Other\\x"},
        WindowsNormalizeCase{"C:/../../x", "D:\\work", "C:\\x"},
        WindowsNormalizeCase{"C:/", "D:\\work", "C:\\"},
        WindowsNormalizeCase{"mods\\VIC", "D:\\work\\halyx", "D:\\work\\halyx\\mods\\VIC"},
        WindowsNormalizeCase{"..\\mods", "D:\\work\\halyx", "D:\\work\\mods"},
        WindowsNormalizeCase{"\\Games\\x", "D:\\work", "D:\\Games\\x"},
        WindowsNormalizeCase{"d:mods", "D:\\work", "D:\\work\\mods"},
        WindowsNormalizeCase{"E:mods", "D:\\work", "E:\\mods"},
        WindowsNormalizeCase{"\\\\server\\share\\a\\..\\..\\b", "D:\\work", "\\\\server\\share\\b"},
        WindowsNormalizeCase{"//server/share", "D:\\work", "\\\\server\\share"}));

TEST(JoinPath, JoinsWithThePlatformSeparatorAndNoDoubleSeparator) {
    // The separator is added only if the first part does not end in one, and separators already
    // there are not converted.
    EXPECT_EQ(joinPath("C:/Games/Starsector", "starsector-core", OsPlatform::windows),
              "C:/Games/Starsector\\starsector-core");
    EXPECT_EQ(joinPath("C:/Games/Starsector/", "starsector-core", OsPlatform::windows),
              "C:/Games/Starsector/starsector-core");
    EXPECT_EQ(joinPath("/games/starsector", "mods", OsPlatform::linux), "/games/starsector/mods");
    EXPECT_EQ(joinPath("/games/starsector/", "mods", OsPlatform::linux), "/games/starsector/mods");
    // An absolute second part replaces the first.
    EXPECT_EQ(joinPath("/games", "/elsewhere", OsPlatform::linux), "/elsewhere");
}

TEST(NormalizePath, LinuxMakesAbsoluteAndCleans) {
    EXPECT_EQ(normalizePath("/a//b/./c/../d/", OsPlatform::linux), "/a/b/d");
    // A relative path is completed with the current folder of the process.
    EXPECT_EQ(normalizePath("x/../y", OsPlatform::linux), QDir::currentPath() + "/y");
}

struct ExtensionCase {
    const char* path;
    const char* extension;
    const char* name;
};

class FilePathParts : public ::testing::TestWithParam<ExtensionCase> {};

// The last dot of the name decides, so archive.tar.gz gives .gz. A dot that starts the name, or
// one in a parent folder, makes no extension, and a closing slash is dropped before the name is
// taken.
TEST_P(FilePathParts, NameAndLastExtension) {
    const auto& c = GetParam();
    const FilePath path(QString::fromUtf8(c.path));
    EXPECT_EQ(path.extension().toStdString(), c.extension);
    EXPECT_EQ(path.name().toStdString(), c.name);
    EXPECT_EQ(path.nameWithExtension(), path.name());
}

INSTANTIATE_TEST_SUITE_P(Cases, FilePathParts,
                         ::testing::Values(ExtensionCase{"mods/VIC/mod_info.json", ".json", "mod_info.json"},
                                           ExtensionCase{"mods/VIC/mod_info.json.disabled", ".disabled",
                                                         "mod_info.json.disabled"},
                                           ExtensionCase{"/a/README", "", "README"},
                                           ExtensionCase{"/home/.bashrc", "", ".bashrc"},
                                           ExtensionCase{"archive.tar.gz", ".gz", "archive.tar.gz"},
                                           ExtensionCase{"/a.b/c", "", "c"},
                                           ExtensionCase{"mods/VIC/", "", "VIC"}));

class FilePathOnDisk : public TempFolderTest {};

TEST_F(FilePathOnDisk, RelativePathResolveAndKind) {
    const QString file = writeFile("mods/VIC/data/x.csv", "a");
    const FilePath mods(path("mods"));
    EXPECT_EQ(FilePath(file).relativePath(mods), "VIC/data/x.csv");
    // Nothing is created at other/y, so the relative path is worked out without the target
    // existing, and it may climb out of the base.
    EXPECT_EQ(FilePath(path("other/y")).relativePath(mods), "../other/y");
    EXPECT_EQ(mods.resolve("VIC/data/x.csv").normalize(), FilePath(file).normalize());
    EXPECT_TRUE(FilePath(file).isFile());
    EXPECT_FALSE(FilePath(file).isDirectory());
    EXPECT_TRUE(mods.isDirectory());
    EXPECT_FALSE(FilePath(path("missing")).isFile());
    EXPECT_FALSE(FilePath(path("missing")).isDirectory());
}
