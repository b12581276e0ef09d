#pragma once

// The debug section's release picker: any published release of Halyx, newer or older than the
// running one, chosen from the release list and installed with the self-updater. The list is
// fetched when the row is made and again whenever "Include pre-releases" changes; a failed
// fetch leaves it empty without a message (the log has the warning).

#include "utils/net/releases.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CheckboxWithLabel;
class ProviderContainer;
class QHBoxLayout;
class QPushButton;
class DropdownMenuBase;

class ReleasePickerRow final : public QWidget {
    Q_OBJECT

public:
    // How many releases the picker offers, the newest by publication time.
    static constexpr int releaseLimit = 50;

    explicit ReleasePickerRow(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ReleasePickerRow)

    // None until a fetch completed, and after a failed one.
    const std::optional<QList<Release>>& releases() const { return releases_; }
    const std::optional<Release>& selectedRelease() const { return selectedRelease_; }
    bool includePrereleases() const { return includePrereleases_; }

    // As the user's choices do.
    void chooseRelease(int index);
    void setIncludePrereleases(bool include);

signals:
    // A fetch completed (whatever it found).
    void releasesFetched();

private:
    QCoro::Task<> fetchReleases();
    void rebuild();
    void pressUpdate();

    ProviderContainer& container_;
    std::optional<QList<Release>> releases_;
    std::optional<Release> selectedRelease_;
    bool includePrereleases_ = false;
    QHBoxLayout* row_ = nullptr;
    DropdownMenuBase* picker_ = nullptr;
    QPushButton* update_ = nullptr;
    CheckboxWithLabel* prereleases_ = nullptr;
};
