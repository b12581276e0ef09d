/*
 * Makes up mod variants and version check results in memory and lays out widgets fed with them in
 * a grid. The helpers build on one another: a checker goes into a variant, and a variant's checker
 * with a remote one goes into a result, which is compared with the variant before an icon gets it.
 * The icons and the readout share the container from the options, and one row also relies on a
 * download placed in that container's download manager.
 */
#include "gallery_sections.h"

#include "widgets/mod_controls/ui/version_check_icon.h"
#include "halyx/downloads/download_manager.h"
#include "utils/state/provider_container.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/mod_controls/ui/mod_update_icon.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace {

// Major and patch are fixed at 2 and 0, so the minor number alone decides which side is newer: 7
// against 8 is 2.7.0 against 2.8.0. Without a direct download the key is left out of the JSON
// altogether, not written as an empty string.
VersionCheckerInfo galleryChecker(int minor, const char* directDownload = nullptr) {
    Json json = {{"modName", "LazyLib"},
                 {"masterVersionFile", "https://example.invalid/lazylib.version"},
                 {"modVersion", {{"major", 2}, {"minor", minor}, {"patch", 0}}}};
    if (directDownload) json["directDownloadURL"] = directDownload;
    return VersionCheckerInfo::fromJson(json);
}

// The version and the checker come from the same minor number, so they agree: 7 gives 2.7.0 in
// both.
ModVariant updateIconVariant(const QString& id, int minor, bool withChecker) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = id;
    variant.modInfo.version = Version::parse(QStringLiteral("2.%1.0").arg(minor));
    if (withChecker) variant.versionCheckerInfo = galleryChecker(minor);
    return variant;
}

// The result always holds a value; the optional type lets the caller choose between it and
// std::nullopt in one conditional expression.
std::optional<VersionCheckComparison> galleryComparison(const ModVariant& variant,
                                                        std::optional<RemoteVersionCheckResult> remote) {
    return VersionCheckComparison(variant, std::move(remote));
}

RemoteVersionCheckResult galleryRemote(const ModVariant& variant, std::optional<VersionCheckerInfo> remote) {
    return RemoteVersionCheckResult(variant.versionCheckerInfo, std::move(remote),
                                    QStringLiteral("https://example.invalid/lazylib.version"));
}

}  // namespace

// The update icon in each of its states, the readout of an update, and the missing-image banana.
QWidget* buildUpdateIconSection(const GalleryOptions& options) {
    auto* section = new QWidget;
    auto* grid = new QGridLayout(section);
    grid->setHorizontalSpacing(12);
    // Everything below is skipped without a container, so the caller then gets a section with an
    // empty grid.
    if (!options.container) return section;
    ProviderContainer& container = *options.container;

    // An empty QGridLayout already reports one row, so the first call fills row 1 and each later
    // call the row after the last.
    const auto row = [&](const QString& label, const QString& id, int installed,
                         const std::optional<RemoteVersionCheckResult>& remote, bool withChecker = true) {
        const ModVariant variant = updateIconVariant(id, installed, withChecker);
        ModUpdateIconOptions iconOptions;
        // Only a row with neither a remote result nor a checker passes no comparison. A row with a
        // checker but no result still gets one, with its remote side empty.
        iconOptions.comparison = remote || withChecker ? galleryComparison(variant, remote) : std::nullopt;
        auto* icon = new ModUpdateIcon(container, Mod(id, true, {variant}), variant.modInfo, iconOptions);
        const int at = grid->rowCount();
        grid->addWidget(new QLabel(label), at, 0);
        grid->addWidget(icon, at, 1, Qt::AlignLeft);
    };
    // Only this variant's checker is used, as the local side of the remote results. Each row
    // builds its own variant with the same minor number, 7, so the two sides match whatever the
    // id.
    const ModVariant installed = updateIconVariant(QStringLiteral("any"), 7, true);
    RemoteVersionCheckResult failed = galleryRemote(installed, std::nullopt);
    // The exception is stored in the result and never thrown here.
    failed.error = std::make_exception_ptr(HalyxException(QStringLiteral("HTTP 404")));
    row(QStringLiteral("Update, direct download"), QStringLiteral("direct"), 7,
        galleryRemote(installed, galleryChecker(8, "https://example.invalid/lazylib.zip")));
    row(QStringLiteral("Update from its page"), QStringLiteral("page"), 7, galleryRemote(installed, galleryChecker(8)));
    row(QStringLiteral("Up to date"), QStringLiteral("current"), 7, galleryRemote(installed, galleryChecker(7)));
    row(QStringLiteral("Check failed"), QStringLiteral("failed"), 7, failed);
    row(QStringLiteral("No version checker"), QStringLiteral("unchecked"), 7, std::nullopt, false);
    row(QStringLiteral("Not checked yet"), QStringLiteral("waiting"), 7, std::nullopt);

    // A download of the last one runs, half done.
    Download running;
    // The download names the mod id of the row below, "busy", and the version its remote result
    // offers, 2.8.0, while that row's installed version is 2.7.0.
    running.id = QStringLiteral("gallery");
    running.taskStatus = DownloadStatus::downloading;
    running.bytesReceived = 1;
    running.bytesTotal = 2;
    running.modInfo = updateIconVariant(QStringLiteral("busy"), 8, true).modInfo;
    container.notifier(downloadManager).setState({running});
    row(QStringLiteral("Downloading"), QStringLiteral("busy"), 7, galleryRemote(installed, galleryChecker(8)));

    const int readoutRow = grid->rowCount();
    const ModVariant direct = updateIconVariant(QStringLiteral("direct"), 7, true);
    auto* readout = new VersionCheckTextReadout(container, -1, direct.versionCheckerInfo,
                                                galleryRemote(direct, galleryChecker(8, "https://example.invalid/lazylib.zip")),
                                                true);
    readout->setFixedWidth(400);
    grid->addWidget(new TooltipFrame(readout, {}, &container), readoutRow, 0, 1, 2);

    auto* banana = new BrokenShipImageWidget;
    banana->setFixedSize(200, 120);
    grid->addWidget(banana, readoutRow + 1, 0, 1, 2, Qt::AlignLeft);
    // Column 2 holds no widget and takes the spare width, which keeps labels and icons together at
    // the left.
    grid->setColumnStretch(2, 1);
    return section;
}
