#include "support/config_folder_test.h"

#include "utils/constants.h"

#include <QDir>

#include <chrono>

void ConfigFolderTest::SetUp() {
    TempFolderTest::SetUp();
    Constants::resetConfigDataFolderPathForTests();
    Constants::setConfigDataFolderPath(path(QStringLiteral("config")));
}

void ConfigFolderTest::TearDown() {
    runUntil([&] { return QDir(path(QStringLiteral("config"))).entryList({QStringLiteral("*.bak")}).isEmpty(); });
    container.reset();
    runFor(std::chrono::milliseconds(20));
    Constants::resetConfigDataFolderPathForTests();
}

