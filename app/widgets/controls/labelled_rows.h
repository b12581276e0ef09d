#pragma once

// Small rows that give settings and detail panels one look: a titled settings group, a label
// with its value, an icon beside a text and a read-only chip. All texts are plain text.

#include <QFont>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// A column, 8 inside on the left and 16 above and below: the title in the large label style
// with a faint line filling the rest of its row (8 after the title), a gap of `spacing`, then
// the children in a column indented 24.
class SettingsGroup final : public QWidget {
    Q_OBJECT

public:
    SettingsGroup(const QString& title, const QList<QWidget*>& children, int spacing = 8, QWidget* parent = nullptr);
    // The same with a gap of 4.
    static SettingsGroup* subsection(const QList<QWidget*>& children, const QString& title);

    QLabel* titleLabel() const { return title_; }
    void addChild(QWidget* child);

private:
    QLabel* title_;
    QVBoxLayout* children_;
};

// One selectable line in the large label style: the label in thin weight followed at once by
// the value in bold (the label carries its own separator, as in "Size: ").
class SimpleDataRow final : public QLabel {
    Q_OBJECT

public:
    SimpleDataRow(const QString& label, const QString& value, QWidget* parent = nullptr);
};

// A row as narrow as its content: the leading element in its padding, the text taking the
// remaining width, and the trailing element 8 after it. Leading and trailing are optional.
class TextWithIcon final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString text;
        // Shown instead of `text` when given (taken over).
        QWidget* textWidget = nullptr;
        QWidget* leading = nullptr;
        QMargins leadingPadding;
        QWidget* trailing = nullptr;
        std::optional<QFont> font;
        // Lines before the text is cut with an ellipsis; 0: no limit.
        int maxLines = 0;
    };
    explicit TextWithIcon(Options options, QWidget* parent = nullptr);

    QWidget* textWidget() const { return text_; }

private:
    QWidget* text_;
};

// A chip that only shows: the leading element as a round 20 by 20 avatar, then the label;
// compact.
class DisplayChip final : public QWidget {
    Q_OBJECT

public:
    DisplayChip(QWidget* leading, const QString& label, std::optional<QFont> labelFont = std::nullopt,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
