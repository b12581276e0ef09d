// Every input of the fuzz corpora (seeds and the inputs of faults found and fixed) runs once
// through its fuzz body, as the libFuzzer programs run it, so a fixed fault stays fixed.

#include "fuzz_targets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <exception>

namespace {

// Without a name this is the root of the corpora, otherwise the folder named after a fuzz target.
QDir corpusFolder(const QString& name = {}) {
    return QDir(QStringLiteral(HALYX_FUZZ_CORPUS_DIR) + (name.isEmpty() ? QString() : QLatin1Char('/') + name));
}

class FuzzReplayTest : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplayTest, EveryCorpusInputPassesItsChecks) {
    const FuzzTarget target = GetParam();
    const QDir folder = corpusFolder(QString::fromLatin1(target.name));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    // A missing folder also lists no files, and the loop below would then pass without running
    // anything.
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << folder.path().toStdString();
    for (const QString& file : files) {
        QFile input(folder.filePath(file));
        ASSERT_TRUE(input.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = input.readAll();
        // Both handlers add a failure that doesn't end the test, so the remaining inputs still run
        // and one pass names each file that fails by exception.
        try {
            target.run(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        } catch (const FuzzCheckFailure& failure) {
            ADD_FAILURE() << file.toStdString() << ": " << failure.what();
        } catch (const std::exception& error) {
            ADD_FAILURE() << file.toStdString() << ": unexpected exception: " << error.what();
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these suffixes and wants them unique,
// so target names must keep to that.
INSTANTIATE_TEST_SUITE_P(Corpora, FuzzReplayTest, ::testing::ValuesIn(fuzzTargets()),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

TEST(FuzzCorporaTest, EveryCorpusFolderBelongsToATarget) {
    QSet<QString> names;
    for (const FuzzTarget& target : fuzzTargets()) names.insert(QString::fromLatin1(target.name));
    const QStringList folders = corpusFolder().entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Comparing whole sets works both ways: a folder without a target would not be replayed, and a
    // target without a folder has no inputs.
    EXPECT_EQ(QSet<QString>(folders.cbegin(), folders.cend()), names);
}

}  // namespace
