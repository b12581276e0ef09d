#include "halyx/app_state.h"
#include "mod_records/mod_records_store.h"
#include "support/config_folder_test.h"
#include "support/test_support.h"
#include "utils/constants.h"

#include <QDir>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

class ModRecordsProviderTest : public ConfigFolderTest {
protected:
};

}  // namespace

TEST_F(ModRecordsProviderTest, TheRegistryHoldsTheStoreOfTheRecordsFile) {
    const ModRecords records = waitForTask(container->future(AppState::modRecordsStore));
    EXPECT_TRUE(records.records.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("config/halyx_mod_records-v1.json"))));
    waitForTask(container->notifier(AppState::modRecordsStore)
                    .updateRecord(QStringLiteral("mod"), [](const std::optional<ModRecord>& current) {
                        return withDownloadHistory(current, QStringLiteral("mod"), QStringLiteral("https://h/m.zip"),
                                                   QDateTime::currentDateTimeUtc());
                    }));
    waitForTask(container->notifier(AppState::modRecordsStore).settingsManager().waitForPendingWrites());
    EXPECT_EQ(ModRecordsManager().deserialize([&] {
                  QFile file(path(QStringLiteral("config/halyx_mod_records-v1.json")));
                  file.open(QIODevice::ReadOnly);
                  return file.readAll();
              }())
                  .records.at(QStringLiteral("mod"))
                  .downloadedFrom(),
              QStringLiteral("https://h/m.zip"));
}
