/*
 * Sets each test's configuration path and clears the write-failure notice before and after it, so
 * neither carries over to the next test.
 */
#include "support/config_folder_test.h"

#include "utils/constants.h"
#include "utils/store/config_write_failures.h"

#include <QDir>

#include <chrono>

void ConfigFolderTest::SetUp() {
    TempFolderTest::SetUp();
    Constants::resetConfigDataFolderPathForTests();
    Constants::setConfigDataFolderPath(path(QStringLiteral("config")));
    // Each test's folder is a run of its own for the once-per-run notice.
    ConfigWriteFailures::instance().resetForTests();
}

void ConfigFolderTest::TearDown() {
    // A test may already have given up its container; then there is no packing to wait for.
    if (container) runUntil([&] { return backupsPacked(path(QStringLiteral("config")), *container); });
    retireDrained(std::move(container));
    Constants::resetConfigDataFolderPathForTests();
    ConfigWriteFailures::instance().resetForTests();
}

