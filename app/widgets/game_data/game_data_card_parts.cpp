#include "widgets/game_data/game_data_card_parts.h"

#include "themes/theme_conversion.h"
#include "widgets/tooltip/in_game_tooltip.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace {
constexpr int gameDataIconSize = 40;
}  // namespace

QFont gameDataCardFont(const HalyxThemeData& theme) {
    return theme.textTheme.style(TextStyleRole::bodySmall).toFont(QApplication::font());
}

QLabel* gameDataCardLine(const HalyxThemeData& theme, const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(gameDataCardFont(theme));
    return label;
}

QWidget* gameDataSpriteImage(const QString& path) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("gameDataSprite"));
    if (!QFileInfo(path).isFile()) {
        label->setFixedSize(0, 0);
        return label;
    }
    label->setFixedSize(gameDataIconSize, gameDataIconSize);
    label->setAlignment(Qt::AlignCenter);
    QImageReader reader(path);
    QSize size = reader.size();
    if (size.isValid() && (size.width() > gameDataIconSize || size.height() > gameDataIconSize)) {
        size.scale(gameDataIconSize, gameDataIconSize, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    label->setPixmap(QPixmap::fromImage(reader.read()));
    MovingTooltip::image(label, path);
    return label;
}
