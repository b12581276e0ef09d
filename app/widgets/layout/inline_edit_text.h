#pragma once

#include <QWidget>

class InlineEditValue;
class QLineEdit;
class QStackedLayout;
class QToolButton;

// One text value edited in place. Read mode shows the label and the trimmed value ("(empty)"
// when blank) with an Edit button; a click on the value or the button switches to a one-line
// field with Confirm and Cancel. Confirm (or Enter) emits `changed` only when the text
// differs from the text at the start of the edit; Cancel (or Escape) puts that text back.
// The field is the value's one holder: `text()` reads it.
//
// Children: "value" (the shown text), "edit", "field", "confirm", "cancelEdit".
class InlineEditText final : public QWidget {
    Q_OBJECT

public:
    InlineEditText(const QString& label, const QString& text, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(InlineEditText)

    QString text() const;
    void setText(const QString& text);
    bool isEditing() const { return editing_; }

    void enterEditMode();
    void confirm();
    void cancel();

signals:
    // An edit was confirmed with a text other than the one it started from.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showReadMode();

    bool editing_ = false;
    QString savedValue_;
    QStackedLayout* modes_ = nullptr;
    InlineEditValue* value_ = nullptr;
    QToolButton* editButton_ = nullptr;
    QLineEdit* field_ = nullptr;
};
