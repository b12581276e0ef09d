#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

// A bare widget laid over one part of a widget that paints its texts itself, while the pointer
// rests there: a painted text has no widget of its own to carry its tooltip (or a cursor of its
// own). It handles no clicks, so they reach the widget below as on the painted part.
class TooltipStandIn {
public:
    // Shows one over `area` of `owner`, in place of the one shown before.
    void show(QWidget* owner, const QRect& area, const QString& objectName, const QString& tooltip,
              std::optional<Qt::CursorShape> cursor = std::nullopt);
    void drop();
    QWidget* widget() const { return widget_; }

private:
    QPointer<QWidget> widget_;
};
