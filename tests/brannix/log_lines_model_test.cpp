/*
 * Checks how log lines are prepared for the list that shows them: the model's roles, the split of
 * a line into toned and highlighted pieces, and the text arithmetic behind selecting and copying.
 * A selection is a pair of positions, each a row, a part (number or line) and an offset. It is
 * first cut into pieces by row, and these are then lined up as columns of text.
 */
#include "brannix/log_lines_model.h"

#include <gtest/gtest.h>

namespace {

LogLine unknownLine(int number, const QString& text = QStringLiteral("x")) { return UnknownLogLine{number, text}; }

// A row is consecutive when its number follows that of the row above. For 5, 6, 7 and 20 only the
// second and third are; the first has no row above it.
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
    // The longest length must fall back to 0 with the lines, not keep the 300 of the previous set.
    model.setLines({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.longestLineLength(), 0);
}

// Puts the pieces together again, to compare the whole line as shown.
QString joined(const QList<LogLinePiece>& pieces) {
    QString text;
    for (const LogLinePiece& piece : pieces) text += piece.text;
    return text;
}

// Collects the pieces in either of the two mod tones, in order, so a test sees exactly what is
// marked as mod code.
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
    // The dereferenced tryCreate results rely on these texts matching their line kinds. The dash
    // before the message is not shown, stack frames gain four spaces in front of their tab, and a
    // frame of the game's own code has no mod pieces.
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
    // One match is in the class name a.Exception and two are in the message, all found although
    // the search text is in capitals.
    EXPECT_EQ(marked, 3);
    for (const LogLinePiece& piece : logLinePieces(line)) EXPECT_FALSE(piece.isHighlighted);
}

TEST(LogLinesModel, ACopiedSelectionLinesUpItsTwoColumns) {
    const QList<LogLine> lines = {unknownLine(9, QStringLiteral("first line")),
                                  unknownLine(10, QStringLiteral("second")),
                                  unknownLine(11, QStringLiteral("third line"))};
    const auto copied = [&](LogTextPosition start, LogTextPosition end) {
        return tabularSelectionTransform(selectedRowPieces(lines, start, end));
    };
    const LogTextPosition top{0, LogTextPart::number, 0};
    // Offset 10 is the end of "third line", so the selection covers all three rows. The widest
    // number cell is 11 with four spaces, six characters, so the 9 is followed by six spaces in
    // all: four of its own, one of padding and the separator.
    const LogTextPosition bottom{2, LogTextPart::line, 10};
    // Each number cell (the number and four spaces) padded to the widest, then a space.
    EXPECT_EQ(copied(top, bottom), QStringLiteral("9      first line\n"
                                                  "10     second\n"
                                                  "11     third line"));
    // Starting inside the first line: that row has no number cell, and its text stays in its column.
    EXPECT_EQ(copied({0, LogTextPart::line, 6}, {2, LogTextPart::line, 5}), QStringLiteral("       line\n"
                                                                                           "10     second\n"
                                                                                           "11     third"));
    // Ending inside a number cell leaves that row's line out.
    EXPECT_EQ(copied({1, LogTextPart::line, 0}, {2, LogTextPart::number, 2}), QStringLiteral("   second\n11"));
    // Within one line: the text alone.
    EXPECT_EQ(copied({1, LogTextPart::line, 1}, {1, LogTextPart::line, 4}), QStringLiteral("eco"));
    // Nothing covered, or only white space: no content.
    EXPECT_EQ(copied({1, LogTextPart::line, 3}, {1, LogTextPart::line, 3}), QString());
    // The number cell of row 0 is the digit 9 and four spaces, so offsets 1 to 5 cover the spaces
    // alone.
    EXPECT_EQ(copied({0, LogTextPart::number, 1}, {0, LogTextPart::number, 5}), QString());
    EXPECT_EQ(tabularSelectionTransform({}), QString());
}

TEST(LogLinesModel, RowCoverageFollowsReadingOrder) {
    const LogTextPosition start{2, LogTextPart::line, 3};
    const LogTextPosition end{4, LogTextPart::number, 1};
    struct Case {
        int row;
        LogRowCoverage coverage;
    };
    const QList<Case> cases = {
        {1, {}}, {2, {0, 0, 3, 8}}, {3, {0, 5, 0, 8}}, {4, {0, 1, 0, 0}}, {5, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowCoverage(c.row, start, end, 5, 8), c.coverage) << c.row;
}

TEST(LogLinesModel, AWordIsARunOfOneKindAroundThePlace) {
    // Letters, digits and underscores form one word, so my_mod stays whole, while the colon
    // separates 42 from java. The line is 39 characters long, which makes offset 39 the place
    // after its last character; a negative offset counts as the start.
    const QString line = QStringLiteral("at com.my_mod.Beam.run(Beam.java:42) (x");
    struct Case {
        qsizetype offset;
        QString word;
    };
    const QList<Case> cases = {
        {0, QStringLiteral("at")},     {2, QStringLiteral("at")},  // right after a word: that word
        {4, QStringLiteral("com")},    {6, QStringLiteral("com")},
        {8, QStringLiteral("my_mod")}, {34, QStringLiteral("42")},
        {36, QStringLiteral(" ")},     {37, QStringLiteral("(")},  // other characters one by one
        {38, QStringLiteral("x")},     {39, QStringLiteral("x")},  // the end: the last word
        {-3, QStringLiteral("at")},
    };
    for (const Case& c : cases) {
        const auto [from, to] = wordAround(line, c.offset);
        EXPECT_EQ(line.mid(from, to - from), c.word) << c.offset;
    }
    // Empty text has no character to pick, so the range must be empty too.
    EXPECT_EQ(wordAround(QString(), 0), (std::pair<qsizetype, qsizetype>{0, 0}));
}

}  // namespace
