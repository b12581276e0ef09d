#include "mod_manager/ui/debug_info_view.h"

#include "support/test_support.h"

#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

ModVariant debugViewVariant(const QString& name, const QString& version) {
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("dbgview");
    variant.modInfo.name = name;
    variant.modInfo.version = Version::parse(version);
    variant.modFolder = QStringLiteral("/nowhere/") + version;
    return variant;
}

TEST(DebugInfoView, CardsHighestFirstInOneSelectableTextWithOutsideTextKeptPlain) {
    const Mod mod(QStringLiteral("dbgview"), true,
                  {debugViewVariant(QStringLiteral("Old <b>name</b>"), QStringLiteral("1.0")),
                   debugViewVariant(QStringLiteral("New & shiny"), QStringLiteral("3.0")),
                   debugViewVariant(QStringLiteral("Middle"), QStringLiteral("2.0"))});
    DebugInfo view(debugInfoCards(mod, {}, std::nullopt));
    const QString text = view.textView()->document()->toPlainText();
    const qsizetype newest = text.indexOf(QStringLiteral("New & shiny 3.0"));
    const qsizetype middle = text.indexOf(QStringLiteral("Middle 2.0"));
    const qsizetype oldest = text.indexOf(QStringLiteral("Old <b>name</b> 1.0"));
    ASSERT_GE(newest, 0) << text.toStdString();
    EXPECT_LT(newest, middle);
    EXPECT_LT(middle, oldest);
    EXPECT_EQ(text.count(QStringLiteral("Version Checker - Remote (cached lookup)")), 3);
    EXPECT_TRUE(view.textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

}  // namespace
