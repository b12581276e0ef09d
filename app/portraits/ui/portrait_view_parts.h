#pragma once

// Small pieces the portraits page's views share.

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

// A plain-text label (its text may come from a mod's files), bold, small (11 px) or coloured as
// asked.
QLabel* portraitTextLabel(const QString& text, QWidget* parent, bool bold = false, bool small = false,
                          std::optional<QColor> color = std::nullopt);

// The part of an image of `imageSize` that covers `box` with its aspect kept, centred.
QRectF portraitCoverSource(const QSizeF& imageSize, const QRectF& box);

// Waits for a change of the replacements and drops its failure: the store logs its own, and the
// views learn of the change through the store.
QCoro::Task<> settleReplacementChange(QCoro::Task<> change);
