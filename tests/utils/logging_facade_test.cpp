#include "utils/logging.h"

#include <gtest/gtest.h>

TEST(LoggingFacade, EntriesBeforeConfigurationAreDroppedAndBuildersNeverRun) {
    bool built = false;
    Fimber::v([&] { built = true; return QStringLiteral("never"); });
    Fimber::i(QStringLiteral("dropped"));
    EXPECT_FALSE(built);
}
