#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;

// A row of segments of which exactly one is chosen. The chosen one is filled in the primary
// colour with bold text; a click on another chooses it and reports its index. With `iconsOnly`
// a segment shows its icon and its label becomes its tooltip.
class ModeSwitcherBase : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString label;
        QIcon icon;  // null: none
    };

    ModeSwitcherBase(QList<Segment> segments, int selected, bool iconsOnly, QWidget* parent = nullptr);

    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    QAbstractButton* segmentButton(int index) const;
    int segmentCount() const { return int(buttons_.size()); }

protected:
    virtual void segmentChosen(int index) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    class SegmentButton;
    QList<SegmentButton*> buttons_;
    int selected_ = 0;
};

// Over any mode type: `labels` in order (one segment each), optional icons per mode.
template <class Mode>
class ModeSwitcher final : public ModeSwitcherBase {
public:
    ModeSwitcher(Mode selected, QList<std::pair<Mode, QString>> labels, std::function<void(const Mode&)> onChanged,
                 QList<std::pair<Mode, QIcon>> icons = {}, bool iconsOnly = false, QWidget* parent = nullptr)
        : ModeSwitcherBase(segmentsOf(labels, icons), indexOf(labels, selected), iconsOnly, parent),
          labels_(std::move(labels)), onChanged_(std::move(onChanged)) {}

    Mode selected() const { return labels_.at(selectedIndex()).first; }
    void setSelected(const Mode& mode) { setSelectedIndex(indexOf(labels_, mode)); }

protected:
    void segmentChosen(int index) override {
        if (onChanged_) onChanged_(labels_.at(index).first);
    }

private:
    static QList<Segment> segmentsOf(const QList<std::pair<Mode, QString>>& labels,
                                     const QList<std::pair<Mode, QIcon>>& icons) {
        QList<Segment> segments;
        for (const auto& [mode, label] : labels) {
            Segment segment{label, {}};
            for (const auto& [iconMode, icon] : icons) {
                if (iconMode == mode) segment.icon = icon;
            }
            segments << segment;
        }
        return segments;
    }
    static int indexOf(const QList<std::pair<Mode, QString>>& labels, const Mode& mode) {
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (labels.at(i).first == mode) return int(i);
        }
        return 0;
    }

    QList<std::pair<Mode, QString>> labels_;
    std::function<void(const Mode&)> onChanged_;
};
