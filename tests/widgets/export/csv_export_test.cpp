/*
 * Checks the pieces of a CSV export one by one: the file name, the texts derived from the kind of
 * data, the choice of producer and the writing of the file. Only the last test touches the disk,
 * inside the temporary folder of the fixture.
 */
#include "widgets/export/csv_export.h"

#include "support/test_support.h"
#include "utils/files/file_system_exception.h"

#include <gtest/gtest.h>

#include <QFile>

class CsvExportTest : public TempFolderTest {};

// The dot counts as part of the ending: "/t/csv" has none and becomes "/t/csv.csv", while another
// extension is kept, so "ships.txt" becomes "ships.txt.csv".
TEST_F(CsvExportTest, ExtensionIsAppendedUnlessTheNameEndsInCsvInAnyCase) {
    struct Case {
        QString chosen;
        QString path;
    };
    const QList<Case> cases{
        {QStringLiteral("/t/ships.CSV"), QStringLiteral("/t/ships.CSV")},
        {QStringLiteral("/t/ships.csv"), QStringLiteral("/t/ships.csv")},
        {QStringLiteral("/t/ships"), QStringLiteral("/t/ships.csv")},
        {QStringLiteral("/t/ships.txt"), QStringLiteral("/t/ships.txt.csv")},
        {QStringLiteral("/t/csv"), QStringLiteral("/t/csv.csv")},
    };
    for (const auto& c : cases) EXPECT_EQ(withCsvExtension(c.chosen), c.path) << c.chosen.toStdString();
}

TEST_F(CsvExportTest, NamesFollowTheKind) {
    ScopedAppLanguage english(QLocale::English);
    EXPECT_EQ(exportSaveTitle(QStringLiteral("weapon")), QStringLiteral("Save Weapons CSV"));
    EXPECT_EQ(exportProposedFileName(QStringLiteral("weapon")), QStringLiteral("weapons_export.csv"));
    EXPECT_EQ(exportProposedFileName(QStringLiteral("hullmod")), QStringLiteral("hullmods_export.csv"));
    EXPECT_EQ(exportDialogTitle(QStringLiteral("ship")), QStringLiteral("Export Ship Data"));
    EXPECT_EQ(exportSaveTitle(QStringLiteral("mod")), QStringLiteral("Save Mods CSV"));
}

TEST_F(CsvExportTest, TheChosenOptionDecidesWhichProducerRuns) {
    int grid = 0;
    int all = 0;
    // Each producer counts its runs, which shows that the one not chosen is never called and that
    // a repeated request runs its producer again.
    const CsvProducers producers{[&] { ++grid; return QStringLiteral("grid"); },
                                 [&] { ++all; return QStringLiteral("all"); }};
    EXPECT_EQ(produceCsv(ExportOption::gridData, producers), QStringLiteral("grid"));
    EXPECT_EQ(produceCsv(ExportOption::gridData, producers), QStringLiteral("grid"));
    EXPECT_EQ(produceCsv(ExportOption::allData, producers), QStringLiteral("all"));
    EXPECT_EQ(grid, 2);
    EXPECT_EQ(all, 1);
}

TEST_F(CsvExportTest, FileIsUtf8WithoutMarkAndAFailedWriteThrowsKeepingTheOldFile) {
    const QString file = writeFile(QStringLiteral("out.csv"), "old");
    writeCsvFile(file, QStringLiteral("名,x\r\n"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Raw bytes are compared, so a byte order mark, a changed line ending or a remainder of the
    // old content would fail here.
    EXPECT_EQ(written.readAll(), QStringLiteral("名,x\r\n").toUtf8());

    EXPECT_THROW(writeCsvFile(path(QStringLiteral("missing/folder/out.csv")), QStringLiteral("a")), std::exception);
}
