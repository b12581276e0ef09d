#pragma once

// The pieces that show a mod's version check, shared by every page that lists mods: the small
// state icons (`VersionCheckIcon`), the muted-updates bell and the text readout.

#include "dashboard/version_check_readout.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <optional>

class ProviderContainer;

// A row of the icons of a mod's update check (20 each), or the bell alone when the user muted
// the mod's updates. Follows the mods' metadata, so muting shows at once.
class VersionCheckIcon final : public QWidget {
    Q_OBJECT

public:
    static VersionCheckIcon* fromComparison(ProviderContainer& container,
                                            const std::optional<VersionCheckComparison>& comparison,
                                            const QString& modId, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(VersionCheckIcon)

    // What is shown: the bell, else the icons.
    std::optional<MutedUpdates> muted() const { return muted_; }
    QList<VersionCheckIconPart> parts() const { return muted_ ? QList<VersionCheckIconPart>{} : parts_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VersionCheckIcon(ProviderContainer& container, VersionCheckView view, QString modId, QWidget* parent);
    void rebuild();

    // One icon of the row as it is drawn: a pixmap, or (null pixmap) the waiting dots.
    struct ShownPart {
        QPixmap pixmap;
        QColor textColor;
    };
    QFont waitingFont() const;

    ProviderContainer& container_;
    VersionCheckView view_;
    QString modId_;
    QList<VersionCheckIconPart> parts_;
    std::optional<MutedUpdates> muted_;
    // Drawn by the icon itself, not as a label each: a grid row builds one of these.
    QList<ShownPart> shown_;
};

// The bell of a mod whose updates are muted (all of them, or this remote version), with its
// tooltip; null when they are not muted or there is no metadata.
QWidget* buildMutedUpdatesIcon(ProviderContainer& container, const QString& modId,
                               const std::optional<QString>& remoteVersionText, QWidget* parent = nullptr);

// The text readout of a version check, one column; `isTooltip` adds the click hints.
class VersionCheckTextReadout final : public QWidget {
    Q_OBJECT

public:
    VersionCheckTextReadout(ProviderContainer& container, std::optional<int> comparisonInt,
                            std::optional<VersionCheckerInfo> local, std::optional<RemoteVersionCheckResult> remote,
                            bool isTooltip, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(VersionCheckTextReadout)

    const QList<VersionCheckReadoutLine>& lines() const { return lines_; }

private:
    QList<VersionCheckReadoutLine> lines_;
};
