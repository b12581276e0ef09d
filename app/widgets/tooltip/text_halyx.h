#pragma once

// A text of at most `maxLines` lines that is cut (with an ellipsis, or plainly) when it does not
// fit, and then shows itself whole in a text tooltip. Whether it is cut is checked on the next
// turn of the event loop after it is first shown and after its text, font or line limit changed;
// a change of its width alone keeps the tooltip state it has until one of those changes.
// Cheap enough for every cell of a long list: it paints its lines itself and starts no timer.

#include "utils/tooltip_placement.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class TextHalyx final : public QWidget {
    Q_OBJECT

public:
    explicit TextHalyx(const QString& text = {}, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TextHalyx)

    QString text() const { return text_; }
    void setText(const QString& text);
    // None: the palette's window text colour.
    void setTextColor(std::optional<QColor> color);
    std::optional<QColor> textColor() const { return color_; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    // Zero: no limit.
    void setMaxLines(int maxLines);
    int maxLines() const { return maxLines_; }
    // Qt::ElideRight cuts with an ellipsis, Qt::ElideNone just cuts.
    void setOverflow(Qt::TextElideMode overflow);
    Qt::TextElideMode overflow() const { return overflow_; }
    // How the tooltip of a cut text looks.
    void setWarningLevel(TooltipWarningLevel level);
    void setTooltipMaxWidth(std::optional<int> maxWidth);

    // Whether the text was cut when last checked.
    bool isOverflowing() const { return overflowing_; }
    // Whether a check is still to come.
    bool isOverflowCheckPending() const { return checkPending_; }

    // The lines as drawn at `width`, the last one cut when the text needs more lines than allowed.
    struct Lines {
        QStringList lines;
        bool exceeded = false;
    };
    Lines layoutLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void scheduleOverflowCheck();
    void checkOverflow();
    void updateTooltip();
    // The lines for the width and the text, font and limits in force, laid out again only when
    // one of them changed: painting, sizing and the overflow check all ask for them.
    const Lines& cachedLines(int width) const;
    void dropCachedLines() { cachedWidth_.reset(); }

    QString text_;
    std::optional<QColor> color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    int maxLines_ = 0;
    Qt::TextElideMode overflow_ = Qt::ElideRight;
    TooltipWarningLevel warningLevel_ = TooltipWarningLevel::none;
    std::optional<int> tooltipMaxWidth_;
    bool overflowing_ = false;
    bool checkPending_ = false;
    bool firstShown_ = false;
    mutable std::optional<int> cachedWidth_;
    mutable Lines cached_;
};
