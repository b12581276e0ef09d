#pragma once

// One-line outcomes of actions at the bottom of the window, one at a time:
//
//     showSnackBar(this, appText("controls.noticePlain"_msg), SnackBarType::info);
//
// A new notice replaces the one shown at once. A notice without action leaves after
// SnackBarHost::displayDuration; one with an action stays until its action is pressed or the
// notice is clicked away.

#include "themes/theme_conversion.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QTimer;

enum class SnackBarType { info, warn, error };

struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

struct SnackBarColors {
    QColor background;
    // None: the content keeps its own text style.
    std::optional<QColor> text;
    bool bold = false;

    bool operator==(const SnackBarColors&) const = default;
};

// The colours of a notice of `type` in `theme` (none: the theme has not loaded, so it has no
// status colours either).
SnackBarColors snackBarColors(std::optional<SnackBarType> type, const HalyxThemeData* theme);

// The notice area of one window: lies over the bottom of the window, centred, as high as the
// notice it shows; hidden while there is none.
class SnackBarHost final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDisplayDuration{4000};

    explicit SnackBarHost(QWidget* window);
    Q_DISABLE_COPY_MOVE(SnackBarHost)

    // The host of the window that `context` lies in, made on first use; null for no widget.
    static SnackBarHost* of(QWidget* context);

    // Removes the notice shown, then shows `content` (taken over).
    void showNotice(QWidget* content, std::optional<SnackBarType> type = std::nullopt,
                    std::optional<SnackBarAction> action = std::nullopt);
    void dismiss();

    // The notice shown and its content; null when none.
    QWidget* notice() const;
    QWidget* content() const { return content_; }

    std::chrono::milliseconds displayDuration() const { return displayDuration_; }
    void setDisplayDuration(std::chrono::milliseconds duration) { displayDuration_ = duration; }

signals:
    void noticeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Notice;
    void place();

    QPointer<Notice> notice_;
    QPointer<QWidget> content_;
    QTimer* timer_ = nullptr;
    std::chrono::milliseconds displayDuration_ = defaultDisplayDuration;
};

// Shows a notice in the window of `context`. A text content is shown as plain text.
void showSnackBar(QWidget* context, QWidget* content, std::optional<SnackBarType> type = std::nullopt,
                  std::optional<SnackBarAction> action = std::nullopt);
void showSnackBar(QWidget* context, const QString& text, std::optional<SnackBarType> type = std::nullopt,
                  std::optional<SnackBarAction> action = std::nullopt);
