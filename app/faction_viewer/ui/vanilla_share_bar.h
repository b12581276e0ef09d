#pragma once

// One thin bar showing how a faction's spawn weight divides between the base game, each mod
// that adds weight (heaviest first) and what is not attributed yet, each slice with its
// tooltip; optionally a label above it with the base game's share.

#include "faction_viewer/spawn_weights/spawn_weight_texts.h"
#include "utils/state/provider_container.h"

#include <QColor>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// Mod name to its icon file, over the installed mods (a later mod of the same name wins).
extern const Provider<QHash<QString, QString>> modIconPathsProvider;
// The colour of a mod's slice from its icon's palette, its lightness kept within 0.4 to 0.75;
// none when the icon cannot be read or has no colour.
const AsyncProvider<std::optional<QColor>>& modIconColorProvider(const QString& iconPath);

class VanillaShareBar final : public QWidget {
    Q_OBJECT

public:
    VanillaShareBar(ProviderContainer& container, FactionSpawnSummary summary, int height, QColor factionColor,
                    QString factionName, bool showLabel, QWidget* parent = nullptr);

    const QList<ShareBarSegment>& segments() const { return segments_; }
    // The slice's fill (a mod's icon colour once known, else its shade).
    QColor segmentColor(int index) const;
    // The slice under the bar's x coordinate, -1 for none.
    int segmentAt(int x) const;
    QLabel* label() const { return label_; }
    QRect barRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Each slice's left and right edge in the bar.
    QList<std::pair<int, int>> sliceEdges() const;
    void watchIconColours();

    ProviderContainer& container_;
    FactionSpawnSummary summary_;
    int barHeight_;
    QColor factionColor_;
    QList<ShareBarSegment> segments_;
    QHash<int, QColor> iconColours_;
    QLabel* label_ = nullptr;
};
