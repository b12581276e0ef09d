/*
 * Implements the shared controls that tie widgets to the settings. A click goes from the widget
 * through updateSettings() to the settings notifier, and the changed value comes back through a
 * listener that updates the widget. DivisionSlider stays apart from the settings: it converts
 * between whole slider positions and real values and reports through a callback.
 */
#include "halyx/settings/ui/settings_page_controls.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_row_selector.h"
#include "widgets/controls/checkbox_with_label.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

// The change is made on a copy, which is returned as the new settings, so the value handed in by
// the notifier is never altered in place.
void updateSettings(ProviderContainer& container, const std::function<void(Settings&)>& change) {
    container.notifier(appSettings).updateUnawaited([change](const Settings& settings) {
        Settings changed = settings;
        change(changed);
        return changed;
    });
}

QWidget* settingsGap(int height) {
    auto* spacer = new QWidget;
    spacer->setFixedHeight(height);
    return spacer;
}

// Accepts null, so a caller can use it before its first control exists.
void discardControl(QWidget* control) {
    if (!control) return;
    control->hide();
    control->setParent(nullptr);
    control->deleteLater();
}

void settingsTooltip(QWidget* target, const QString& text, TooltipWarningLevel level) {
    if (text.trimmed().isEmpty()) return;
    MovingTooltip::TextOptions options;
    options.warningLevel = level;
    MovingTooltip::text(target, text, options);
}

CheckboxWithLabel* settingsCheckbox(ProviderContainer& container, SettingsCheckboxOptions options, QWidget* parent) {
    CheckboxWithLabel::Options box;
    box.labelText = options.label;
    box.labelWidget = options.labelWidget;
    box.expand = false;
    box.value = options.read(container.read(appSettings));
    // A box without a definite state counts as unticked. The container is held by reference and
    // must outlive the checkbox.
    box.onChanged = [&container, write = options.write, onChanged = options.onChanged](std::optional<bool> value) {
        const bool checked = value.value_or(false);
        if (write) updateSettings(container, [&](Settings& settings) { write(settings, checked); });
        if (onChanged) onChanged(checked);
    };
    auto* checkbox = new CheckboxWithLabel(std::move(box), parent);
    checkbox->setObjectName(options.objectName);
    container.listen(settingsRowSelector<bool>(options.objectName, options.read), checkbox,
                     [checkbox](bool checked) { checkbox->setValue(checked); });
    settingsTooltip(checkbox, options.tooltip, options.tooltipLevel);
    return checkbox;
}

// At least one division is enforced, because valueAt() divides by that number.
DivisionSlider::DivisionSlider(double min, double max, int divisions, std::function<void(double)> onChanged,
                               QWidget* parent)
    : QSlider(Qt::Horizontal, parent), min_(min), max_(max), divisions_(std::max(divisions, 1)) {
    setRange(0, divisions_);
    setSingleStep(1);
    setPageStep(1);
    connect(this, &QSlider::valueChanged, this, [this, onChanged = std::move(onChanged)](int index) {
        if (onChanged) onChanged(valueAt(index));
    });
}

// With min 0.5, max 2.0 and 6 divisions, 1.1 gives 0.6 * 6 / 1.5 = 2.4, so stop 2, whose value is
// 1.0.
void DivisionSlider::showValue(double value) {
    const double limited = std::clamp(value, min_, max_);
    const int index = int(std::lround((limited - min_) * divisions_ / (max_ - min_)));
    // Without this, showing a stored value would call onChanged as if the user had moved the
    // thumb.
    const QSignalBlocker quiet(this);
    setValue(index);
}

double DivisionSlider::valueAt(int index) const { return min_ + index * (max_ - min_) / divisions_; }

#include "moc_settings_page_controls.cpp"
