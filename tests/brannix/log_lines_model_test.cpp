#include "brannix/log_lines_model.h"

#include <gtest/gtest.h>

namespace {

LogLine unknownLine(int number, const QString& text = QStringLiteral("x")) { return UnknownLogLine{number, text}; }

TEST(LogLinesModel, RunsOfConsecutiveLinesAndTheLongestLine) {
    LogLinesModel model;
    model.setLines({unknownLine(5), unknownLine(6, QString(300, u'a')), unknownLine(7), unknownLine(20)});
    ASSERT_EQ(model.rowCount(), 4);
    QList<bool> consecutive;
    for (int row = 0; row < model.rowCount(); ++row) {
        consecutive.append(model.data(model.index(row), LogLinesModel::consecutiveRole).toBool());
    }
    EXPECT_EQ(consecutive, (QList<bool>{false, true, true, false}));
    EXPECT_EQ(model.data(model.index(3), LogLinesModel::lineNumberRole).toInt(), 20);
    EXPECT_EQ(model.longestLineLength(), 300);
    model.setLines({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.longestLineLength(), 0);
}

QString joined(const QList<LogLinePiece>& pieces) {
    QString text;
    for (const LogLinePiece& piece : pieces) text += piece.text;
    return text;
}

QStringList modPieces(const QList<LogLinePiece>& pieces) {
    QStringList texts;
    for (const LogLinePiece& piece : pieces) {
        if (piece.tone == LogPieceTone::modClass || piece.tone == LogPieceTone::modClassDim) texts.append(piece.text);
    }
    return texts;
}

TEST(LogLinesModel, EachKindOfLineIsLaidOutByItsFields) {
    const QString general = QStringLiteral("102 [Thread-7] ERROR data.scripts.Main  - Failed in data.scripts.MyPlugin now");
    const QString modFrame = QStringLiteral("\tat data.scripts.MyPlugin.advance(MyPlugin.java:59)");
    const QString gameFrame = QStringLiteral("\tat com.fs.starfarer.Main.run(Unknown Source)");
    struct Case {
        LogLine line;
        QString shown;
        QStringList modParts;
    };
    const QList<Case> cases = {
        {*GeneralErrorLogLine::tryCreate(1, general),
         QStringLiteral("102 [Thread-7] ERROR data.scripts.Main Failed in data.scripts.MyPlugin now"),
         {QStringLiteral(" data.scripts.Main"), QStringLiteral("data.scripts.MyPlugin")}},
        {*StacktraceLogLine::tryCreate(2, modFrame), QStringLiteral("    \tat data.scripts.MyPlugin.advance(MyPlugin.java:59)"),
         {QStringLiteral(" data.scripts.MyPlugin"), QStringLiteral(".advance"), QStringLiteral("(MyPlugin.java:59)")}},
        {*StacktraceLogLine::tryCreate(3, gameFrame), QStringLiteral("    \tat com.fs.starfarer.Main.run(Unknown Source)"), {}},
        {unknownLine(4, QStringLiteral("Caused by data.scripts.Broken.thing")), QStringLiteral("Caused by data.scripts.Broken.thing"),
         {QStringLiteral("data.scripts.Broken.thing")}},
    };
    for (const Case& c : cases) {
        const QList<LogLinePiece> pieces = logLinePieces(c.line);
        EXPECT_EQ(joined(pieces), c.shown);
        EXPECT_EQ(modPieces(pieces), c.modParts) << c.shown.toStdString();
    }
}

TEST(LogLinesModel, TheHighlightIsMarkedInEveryPieceWhateverItsCase) {
    const LogLine line = *GeneralErrorLogLine::tryCreate(1, QStringLiteral("1 [Thread-1] ERROR a.Exception  - Exception: exception"));
    int marked = 0;
    for (const LogLinePiece& piece : logLinePieces(line, u"EXCEPTION")) {
        if (piece.isHighlighted) {
            ++marked;
            EXPECT_EQ(piece.text.toLower(), QStringLiteral("exception"));
        }
    }
    EXPECT_EQ(marked, 3);
    for (const LogLinePiece& piece : logLinePieces(line)) EXPECT_FALSE(piece.isHighlighted);
}

}  // namespace
