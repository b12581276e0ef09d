/*
 * Turns a category's icon into a tinted pixmap and wraps it in a small fixed-size widget. The
 * widget renders anew at each paint through the same function callers can use directly, and passes
 * itself as the context, so an icon without a colour of its own takes the theme around it.
 */
#include "widgets/category_icon_widget.h"

#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"

#include <QPainter>
#include <QWidget>

namespace {

// Paints when shown, so it takes the pixel ratio of the screen it ends up on.
class CategoryIconView final : public QWidget {
public:
    CategoryIconView(CategoryIcon icon, std::optional<QColor> color, int size, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), color_(std::move(color)), size_(size) {
        setObjectName(QStringLiteral("categoryIcon"));
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QPixmap pixmap = categoryIconPixmap(icon_, color_, size_, devicePixelRatioF(), this);
        // A null pixmap leaves the view blank, still at its full size, so the layout around it
        // does not shift.
        if (!pixmap.isNull()) QPainter(this).drawPixmap(0, 0, pixmap);
    }

private:
    CategoryIcon icon_;
    std::optional<QColor> color_;
    int size_;
};

}  // namespace

QPixmap categoryIconPixmap(const CategoryIcon& icon, const std::optional<QColor>& color, int size,
                           qreal devicePixelRatio, const QWidget* context) {
    const QColor tint = color.value_or(controlThemeData(context).iconColor);
    if (const MaterialCategoryIcon* material = icon.asMaterial()) {
        const IconGlyph glyph = materialIconForCodePoint(static_cast<char32_t>(material->codePoint));
        return renderIconPicture(glyph, tint, size, devicePixelRatio);
    }
    // Whatever is not a Material icon must be an SVG one here: a third kind would need its own
    // branch above.
    return halyxIconPixmap(icon.asSvg()->assetPath, tint, size, devicePixelRatio);
}

QWidget* categoryIconWidget(const CategoryIcon& icon, const std::optional<QColor>& color, int size, QWidget* parent) {
    return new CategoryIconView(icon, color, size, parent);
}
