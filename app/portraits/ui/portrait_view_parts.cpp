/*
 * Stateless helpers for labels, image cropping and awaiting a change whose failure is ignored.
 */
#include "portraits/ui/portrait_view_parts.h"

#include <QLabel>

#include <algorithm>

QLabel* portraitTextLabel(const QString& text, QWidget* parent, bool bold, bool small, std::optional<QColor> color) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(bold);
    if (small) font.setPixelSize(11);
    label->setFont(font);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

QRectF portraitCoverSource(const QSizeF& imageSize, const QRectF& box) {
    // The larger ratio fills both sides: 200 by 100 into 128 by 128 scales by 1.28, taking the 100
    // by 100 square at x = 50. Both image sides must be above zero.
    const double scale = std::max(box.width() / imageSize.width(), box.height() / imageSize.height());
    const QSizeF taken(box.width() / scale, box.height() / scale);
    return QRectF(QPointF((imageSize.width() - taken.width()) / 2, (imageSize.height() - taken.height()) / 2), taken);
}

QCoro::Task<> settleReplacementChange(QCoro::Task<> change) {
    try {
        // Awaited inside the `try`, so failures end here.
        co_await std::move(change);
    } catch (...) {}
}
