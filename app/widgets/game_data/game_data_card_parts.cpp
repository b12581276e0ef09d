/*
 * Supplies the shared pieces of the game-data cards: theme, font, text lines, icon and the swap of
 * a card's content. The line makers build on each other, the italic line being a plain line with
 * its font and colour changed afterwards.
 */
#include "widgets/game_data/game_data_card_parts.h"

#include "halyx/app_state.h"
#include "themes/theme_conversion.h"
#include "themes/theme_manager.h"
#include "utils/files/decoded_image_cache.h"
#include "widgets/tooltip/in_game_tooltip.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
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
    // Wrapping lets a long mod text grow downwards instead of widening the card.
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(gameDataCardFont(theme));
    return label;
}

HalyxThemeData gameDataCardTheme(ProviderContainer& container) {
    const ThemeState* state = container.read(AppState::themeData).valueOrNull();
    return state ? state->themeData : HalyxThemeData{};
}

QLabel* gameDataCardItalicLine(const HalyxThemeData& theme, const QString& text) {
    QLabel* line = gameDataCardLine(theme, text);
    QFont italic = line->font();
    italic.setItalic(true);
    line->setFont(italic);
    QColor muted = theme.colorScheme.onSurface;
    muted.setAlphaF(0.7F);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, muted);
    line->setPalette(palette);
    return line;
}

// The card must already have a layout. `content` is the caller's own pointer, null before the
// first call and set to `next` at the end, so the following call knows what to replace.
void replaceGameDataCardContent(QWidget* card, QWidget*& content, QWidget* next) {
    if (content) {
        card->layout()->replaceWidget(content, next);
        content->deleteLater();
    } else {
        card->layout()->addWidget(next);
    }
    content = next;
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
    // Decoded off the UI thread through the shared cache: a list of cards shows many icons.
    loadDecodedImage(path, QSize(gameDataIconSize, gameDataIconSize)).then(label, [label](const DecodedImage& image) {
        // The label is the continuation's context: this runs in the label's thread, where a pixmap
        // may be made, and not once the label is gone. A failed decode leaves the 40 by 40 box
        // empty.
        if (image) label->setPixmap(QPixmap::fromImage(*image));
    });
    MovingTooltip::image(label, path);
    return label;
}
