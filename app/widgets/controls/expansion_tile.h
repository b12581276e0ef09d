#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// A compact header (leading element, title, subtitle, arrow) that opens and closes the children
// below it, on a surface with corners of radius 6 that clips them: `collapsedBackgroundColor`,
// else `backgroundColor`, else the theme's low surface container.
class HalyxExpansionTile final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QWidget* leading = nullptr;
        QString title;
        // Takes the place of the title and subtitle texts, with the width they would have had.
        QWidget* titleWidget = nullptr;
        QString subtitle;
        std::function<void(bool)> onExpansionChanged;
        QList<QWidget*> children;
        bool initiallyExpanded = false;
        QMargins tilePadding{12, 4, 12, 4};
        QMargins childrenPadding;
        std::optional<QColor> backgroundColor;
        std::optional<QColor> collapsedBackgroundColor;
        // The arrow before the title instead of after it.
        bool arrowLeading = false;
    };
    explicit HalyxExpansionTile(Options options, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // Replaces the subtitle given at construction (a tile built with one).
    void setSubtitle(const QString& subtitle);
    QWidget* header() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Header;
    Options options_;
    Header* header_ = nullptr;
    QWidget* body_ = nullptr;
    bool expanded_ = false;
};
