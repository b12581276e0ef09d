#include "widgets/controls/scaled_font.h"

#include <QFont>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

QStringList warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) warnings.append(message);
}

// The themes size their fonts in pixels; a point-size scaling of such a font asked Qt for a
// negative size, which it refused (the font kept its size) with a warning each time.
TEST(ScaledFont, ScalesPointAndPixelFontsWithoutWarnings) {
    struct Case {
        const char* name;
        qreal points;  // 0: sized in pixels
        int pixels;
        qreal factor;
        qreal expectedPoints;
        int expectedPixels;
    };
    const Case cases[] = {
        {"points, smaller", 10, 0, 0.85, 8.5, 0},
        {"points, larger", 10, 0, 1.3, 13, 0},
        {"pixels, smaller", 0, 14, 0.85, 0, 12},
        {"pixels, larger", 0, 14, 1.6, 0, 22},
        {"one pixel stays one", 0, 1, 0.5, 0, 1},
    };
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFont font;
        if (c.points > 0) {
            font.setPointSizeF(c.points);
        } else {
            font.setPixelSize(c.pixels);
        }
        const QFont scaled = scaledFont(font, c.factor);
        if (c.expectedPoints > 0) {
            EXPECT_DOUBLE_EQ(scaled.pointSizeF(), c.expectedPoints);
        } else {
            EXPECT_EQ(scaled.pixelSize(), c.expectedPixels);
        }
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
