/*
 * Turns icon names into painted pixmaps: a table leads from a name to a glyph of one of two icon
 * fonts or to an SVG drawing, which is then filled with the caller's colour. halyxIconPixmap looks
 * in QPixmapCache first, then among the icons a worker drew ahead, and draws on the spot when
 * neither has it. The table of pending icons belongs to the UI thread, while each icon's state is
 * shared with the worker under its batch's lock. Between startRememberingHalyxIcons and
 * finishRememberingHalyxIcons the requests are recorded and saved, so that the next start can draw
 * them ahead.
 */
#include "widgets/icons/halyx_icons.h"

#include "utils/background_pool.h"
#include "utils/logging.h"
#include "utils/store/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>
#include <QtConcurrent>
#include <QtGui/private/qicon_p.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <functional>
#include <mutex>

#include <cmath>
#include <utility>

namespace {

using Kind = HalyxIconDefinition::Kind;

// What `target` means depends on `kind`: for the two font kinds it is a name looked up in that
// font's own table, for a drawing it is a resource path. So "flag" leads to the Material name
// "flag", while "eye-outline" leads to ":/icons/eye-outline.svg".
struct IconRow {
    const char* name;
    Kind kind;
    const char* target;
};

// Short names first (the bars' buttons and the pages' glyphs), then the asset paths the pages
// name, each with the nearest glyph. The two ships, the death star, the Patreon mark and the
// spider web and the outlined eye have no glyph that fits and are drawn by us (app/widgets/icons/drawings/).
constexpr IconRow iconRows[] = {
    {"dashboard", Kind::material, "dashboard"},
    {"flag", Kind::material, "flag"},
    {"settings", Kind::material, "settings"},
    {"cloud-download", Kind::material, "cloud_download"},
    {"light-bulb", Kind::material, "lightbulb"},
    {"scatter-plot", Kind::material, "scatter_plot"},
    {"open-book", Kind::material, "menu_book"},
    {"bug", Kind::material, "bug_report"},
    {"bug-outlined", Kind::material, "pest_control"},
    {"sidebar", Kind::material, "view_sidebar"},
    {"web-page", Kind::material, "web"},
    {"download", Kind::material, "download"},
    // The download toast's states.
    {"clock", Kind::material, "schedule"},
    {"downloading", Kind::material, "downloading"},
    {"download-done", Kind::material, "download_done"},
    {"installing", Kind::material, "install_desktop"},
    {"error", Kind::material, "error"},
    {"circle", Kind::material, "circle"},
    {"arrow-forward", Kind::material, "arrow_forward"},
    {"folder", Kind::material, "folder"},
    {"mod", Kind::material, "extension"},
    {"check", Kind::material, "check"},
    {"close", Kind::material, "close"},
    {"power", Kind::material, "power_settings_new"},
    // The activity panel.
    {"pin", Kind::material, "push_pin"},
    {"cancelled", Kind::material, "cancel"},
    {"check-circle", Kind::material, "check_circle"},
    // The filters panel, its chips and the search bar.
    {"filter", Kind::material, "filter_list"},
    {"save", Kind::material, "save"},
    {"tag-outline", Kind::material, "label_outline"},
    {"check-circle-outline", Kind::material, "check_circle_outline"},
    {"info-outline", Kind::material, "info_outline"},
    {"checkbox-checked", Kind::material, "check_box"},
    {"checkbox-dash", Kind::material, "indeterminate_check_box"},
    {"checkbox-blank", Kind::material, "check_box_outline_blank"},
    {"minus", Kind::material, "remove"},
    {"clear-all", Kind::material, "clear_all"},
    {"log", Kind::material, "article"},
    {"archive", Kind::material, "inventory_2"},
    {"expand", Kind::material, "expand_more"},
    {"collapsed", Kind::material, "chevron_right"},
    {"menu", Kind::material, "menu"},
    {"menu-open", Kind::material, "menu_open"},
    {"sparkle", Kind::material, "auto_awesome"},
    {"eye", Kind::material, "visibility"},
    {"eye-off", Kind::material, "visibility_off"},
    {"eye-outline", Kind::drawing, ":/icons/eye-outline.svg"},
    // The dashboard's mod list: its enabled filter, sort and update buttons.
    {"checkbox-marked", Kind::communityMaterial, "checkbox-marked"},
    {"checkbox-marked-outline", Kind::communityMaterial, "checkbox-marked-outline"},
    {"checkbox-blank-outline", Kind::communityMaterial, "checkbox-blank-outline"},
    {"sort", Kind::material, "sort"},
    {"update", Kind::material, "update"},
    {"play", Kind::material, "play_arrow"},
    {"coffee", Kind::material, "coffee"},
    {"drag", Kind::material, "drag_indicator"},
    {"restart", Kind::material, "restart_alt"},
    {"refresh", Kind::material, "refresh"},
    {"search", Kind::material, "search"},
    // The log analyser's upload and popup buttons.
    {"upload-file", Kind::material, "upload_file"},
    {"open-in-full", Kind::material, "open_in_full"},
    {"edit", Kind::material, "edit"},
    {"clear", Kind::material, "clear"},
    {"add", Kind::material, "add"},
    {"add-circle", Kind::material, "add_circle"},
    {"delete", Kind::material, "delete"},
    {"palette", Kind::material, "palette"},
    // The ship blueprint's toolbar.
    {"blueprint-reset-zoom", Kind::material, "fit_screen"},
    {"blueprint-more", Kind::material, "more_vert"},
    {"blueprint-bounds", Kind::material, "polyline"},
    {"blueprint-modules", Kind::material, "extension"},
    {"blueprint-mounts", Kind::material, "radar"},
    {"blueprint-arcs", Kind::material, "wifi_tethering"},
    {"blueprint-weapons", Kind::material, "gps_fixed"},
    {"blueprint-decorative", Kind::material, "brush"},
    {"blueprint-engines", Kind::material, "local_fire_department"},
    {"blueprint-shields", Kind::material, "shield"},
    {"apps", Kind::material, "apps"},
    {"portrait", Kind::material, "portrait"},
    {"male", Kind::material, "male"},
    {"female", Kind::material, "female"},
    {"add-photo", Kind::material, "add_photo_alternate"},
    {"delete-outline", Kind::material, "delete_outline"},
    {"grid-small", Kind::material, "grid_on"},
    {"grid-large", Kind::material, "grid_view"},
    {"double-arrow-left", Kind::material, "keyboard_double_arrow_left"},
    {"emoji-symbols", Kind::material, "emoji_symbols"},
    {"drag-handle", Kind::material, "drag_handle"},
    {"chevron-left", Kind::material, "chevron_left"},
    {"chevron-right", Kind::material, "chevron_right"},
    {"open-in-new", Kind::material, "open_in_new"},
    {"help-outline", Kind::material, "help_outline"},
    {"link", Kind::material, "link"},
    {"undo", Kind::material, "undo"},
    {"error-outline", Kind::material, "error_outline"},
    {"bell-off", Kind::material, "notifications_off"},
    {"bell-paused", Kind::material, "notifications_paused"},
    {"upcoming", Kind::material, "upcoming"},
    {"broken-image", Kind::material, "broken_image"},
    {"image-not-supported", Kind::material, "image_not_supported"},
    {"open-in-browser", Kind::material, "open_in_browser"},
    {"lock", Kind::material, "lock"},
    {"lock-open", Kind::material, "lock_open"},
    {"horizontal-split", Kind::material, "horizontal_split"},
    {"subdirectory-arrow", Kind::material, "subdirectory_arrow_right"},
    {"restore", Kind::material, "restore"},
    {"view-agenda", Kind::material, "view_agenda"},
    {"expand-more", Kind::material, "expand_more"},
    {"sim-card-alert", Kind::material, "sim_card_alert"},
    {"arrow-drop-down", Kind::material, "arrow_drop_down"},
    {"expand-less", Kind::material, "expand_less"},
    {"fullscreen", Kind::material, "fullscreen"},
    {"fullscreen-exit", Kind::material, "fullscreen_exit"},
    {"favorite", Kind::material, "favorite"},
    {"favorite-border", Kind::material, "favorite_border"},
    // The catalog's cards and bar.
    {"arrow-upward", Kind::material, "arrow_upward"},
    {"arrow-downward", Kind::material, "arrow_downward"},
    {"chat-bubble", Kind::material, "chat_bubble_outline"},
    {"code", Kind::material, "code"},
    {"balance", Kind::material, "balance"},
    // The factions page and its dialogs.
    {"grid-view", Kind::material, "grid_view"},
    {"view-list", Kind::material, "view_list"},
    {"star", Kind::material, "star"},
    {"person", Kind::material, "person"},
    {"more-vert", Kind::material, "more_vert"},
    {"list", Kind::material, "list"},
    {"tag", Kind::material, "local_offer"},
    {"globe", Kind::material, "public"},
    {"storage", Kind::material, "storage"},
    {"layers", Kind::material, "layers"},
    {"block", Kind::material, "block"},
    {"magic-wand", Kind::material, "auto_fix_high"},
    {"web-off", Kind::material, "web_asset_off"},
    {"paid", Kind::material, "paid"},
    {"rocket", Kind::material, "rocket_launch"},
    {"volunteer", Kind::material, "volunteer_activism"},
    {"bar-chart", Kind::material, "bar_chart"},
    {"pie-chart", Kind::material, "pie_chart"},
    {"memory", Kind::material, "memory"},
    {"history", Kind::material, "history"},
    {"tune", Kind::material, "tune"},
    {"stop", Kind::material, "stop"},

    {"assets/images/brannix/icon.png", Kind::material, "receipt_long"},
    {"assets/images/icon-castigator.svg", Kind::drawing, ":/icons/castigator.svg"},
    {"assets/images/icon-account-box-outline.svg", Kind::communityMaterial, "account-box-outline"},
    {"assets/images/icon-admin-shield-half.svg", Kind::material, "security"},
    {"assets/images/icon-admin-shield.svg", Kind::material, "shield"},
    {"assets/images/icon-archive-create.svg", Kind::material, "archive"},
    {"assets/images/icon-archive.svg", Kind::material, "inventory_2"},
    {"assets/images/icon-arrow-down.svg", Kind::material, "arrow_downward"},
    {"assets/images/icon-arrow-split-vertical.svg", Kind::material, "vertical_split"},
    {"assets/images/icon-arrow-up.svg", Kind::material, "arrow_upward"},
    {"assets/images/icon-bookshelf.svg", Kind::material, "library_books"},
    {"assets/images/icon-broom.svg", Kind::communityMaterial, "broom"},
    {"assets/images/icon-bullhorn-variant.svg", Kind::communityMaterial, "bullhorn"},
    {"assets/images/icon-check.svg", Kind::material, "check"},
    {"assets/images/icon-clone.svg", Kind::communityMaterial, "content-duplicate"},
    {"assets/images/icon-collapse.svg", Kind::material, "unfold_less"},
    {"assets/images/icon-console.svg", Kind::material, "terminal"},
    {"assets/images/icon-copy.svg", Kind::material, "content_copy"},
    {"assets/images/icon-dead.svg", Kind::material, "sentiment_very_dissatisfied"},
    {"assets/images/icon-death-star.svg", Kind::drawing, ":/icons/death-star.svg"},
    {"assets/images/icon-debug.svg", Kind::material, "bug_report"},
    {"assets/images/icon-dice.svg", Kind::material, "casino"},
    {"assets/images/icon-direct-install.svg", Kind::material, "install_desktop"},
    {"assets/images/icon-discord-white.svg", Kind::material, "discord"},
    {"assets/images/icon-donate.svg", Kind::material, "volunteer_activism"},
    {"assets/images/icon-done.svg", Kind::material, "done"},
    {"assets/images/icon-drag-horizontal.svg", Kind::communityMaterial, "drag-horizontal"},
    {"assets/images/icon-edit.svg", Kind::material, "edit"},
    {"assets/images/icon-exclamation.svg", Kind::communityMaterial, "exclamation"},
    {"assets/images/icon-expand.svg", Kind::material, "unfold_more"},
    {"assets/images/icon-experimental.svg", Kind::material, "science"},
    {"assets/images/icon-export-horiz.svg", Kind::communityMaterial, "export"},
    {"assets/images/icon-file-debug.svg", Kind::material, "text_snippet"},
    {"assets/images/icon-file-history.svg", Kind::material, "history"},
    {"assets/images/icon-file-settings.svg", Kind::material, "settings_applications"},
    {"assets/images/icon-folder-game.svg", Kind::material, "folder_special"},
    {"assets/images/icon-folder-mods.svg", Kind::material, "snippet_folder"},
    {"assets/images/icon-folder-multiple.svg", Kind::communityMaterial, "folder-multiple"},
    {"assets/images/icon-folder-open.svg", Kind::material, "folder_open"},
    {"assets/images/icon-folder-saves.svg", Kind::material, "folder_copy"},
    {"assets/images/icon-folder.svg", Kind::material, "folder"},
    {"assets/images/icon-github.svg", Kind::communityMaterial, "github-circle"},
    {"assets/images/icon-group.svg", Kind::material, "group"},
    {"assets/images/icon-help-circled.svg", Kind::material, "help"},
    {"assets/images/icon-help.svg", Kind::material, "help_outline"},
    {"assets/images/icon-hide.svg", Kind::material, "visibility_off"},
    {"assets/images/icon-hullmod.svg", Kind::material, "extension"},
    {"assets/images/icon-ice-cream.svg", Kind::material, "icecream"},
    {"assets/images/icon-image.svg", Kind::material, "image"},
    {"assets/images/icon-import-horiz.svg", Kind::communityMaterial, "import"},
    {"assets/images/icon-incognito-circle.svg", Kind::communityMaterial, "incognito"},
    {"assets/images/icon-info.svg", Kind::material, "info"},
    {"assets/images/icon-log.svg", Kind::material, "article"},
    {"assets/images/icon-maximize.svg", Kind::communityMaterial, "window-maximize"},
    {"assets/images/icon-menu-down.svg", Kind::material, "arrow_drop_down"},
    {"assets/images/icon-more-horz.svg", Kind::material, "more_horiz"},
    {"assets/images/icon-new-folder.svg", Kind::material, "create_new_folder"},
    {"assets/images/icon-new-update-search.svg", Kind::material, "manage_search"},
    {"assets/images/icon-new-update.svg", Kind::material, "new_releases"},
    {"assets/images/icon-nexus.svg", Kind::material, "hub"},
    {"assets/images/icon-not-upcoming.svg", Kind::material, "update_disabled"},
    {"assets/images/icon-onslaught.svg", Kind::drawing, ":/icons/onslaught.svg"},
    {"assets/images/icon-open-folder.svg", Kind::material, "folder_open"},
    {"assets/images/icon-open-in-app.svg", Kind::communityMaterial, "open-in-app"},
    {"assets/images/icon-open-in-new.svg", Kind::material, "open_in_new"},
    {"assets/images/icon-package-check.svg", Kind::material, "inventory"},
    {"assets/images/icon-patreon.svg", Kind::drawing, ":/icons/patreon.svg"},
    {"assets/images/icon-plus.svg", Kind::material, "add"},
    {"assets/images/icon-podium-bronze.svg", Kind::material, "military_tech"},
    {"assets/images/icon-podium-gold.svg", Kind::material, "emoji_events"},
    {"assets/images/icon-podium-silver.svg", Kind::material, "military_tech"},
    {"assets/images/icon-power.svg", Kind::material, "power_settings_new"},
    {"assets/images/icon-refresh.svg", Kind::material, "refresh"},
    {"assets/images/icon-remove.svg", Kind::material, "remove"},
    {"assets/images/icon-repair.svg", Kind::material, "build"},
    {"assets/images/icon-save.svg", Kind::material, "save"},
    {"assets/images/icon-search.svg", Kind::material, "search"},
    {"assets/images/icon-settings.svg", Kind::material, "settings"},
    {"assets/images/icon-show.svg", Kind::material, "visibility"},
    {"assets/images/icon-shredder.svg", Kind::communityMaterial, "shredder"},
    {"assets/images/icon-skip.svg", Kind::material, "skip_next"},
    {"assets/images/icon-space-invaders.svg", Kind::material, "videogame_asset"},
    {"assets/images/icon-spider-web.svg", Kind::drawing, ":/icons/spider-web.svg"},
    {"assets/images/icon-stable.svg", Kind::material, "verified"},
    {"assets/images/icon-swap-upgrade.svg", Kind::material, "upgrade"},
    {"assets/images/icon-swap.svg", Kind::material, "swap_horiz"},
    {"assets/images/icon-tag.svg", Kind::material, "sell"},
    {"assets/images/icon-target.svg", Kind::communityMaterial, "target"},
    {"assets/images/icon-test-radioactive.svg", Kind::communityMaterial, "radioactive"},
    {"assets/images/icon-text-box-edit.svg", Kind::material, "edit_note"},
    {"assets/images/icon-text.svg", Kind::material, "text_fields"},
    {"assets/images/icon-tips.svg", Kind::material, "tips_and_updates"},
    {"assets/images/icon-toolbox.svg", Kind::material, "handyman"},
    {"assets/images/icon-traffic-cone.svg", Kind::material, "construction"},
    {"assets/images/icon-trash.svg", Kind::material, "delete"},
    {"assets/images/icon-update-badge.svg", Kind::material, "arrow_circle_up"},
    {"assets/images/icon-utility-mod.svg", Kind::material, "build_circle"},
    {"assets/images/icon-view-carousel.svg", Kind::communityMaterial, "view-carousel"},
    {"assets/images/icon-vram-impact.svg", Kind::material, "memory"},
    {"assets/images/icon-warning.svg", Kind::material, "warning"},
    {"assets/images/icon-web.svg", Kind::material, "language"},
    {"assets/images/icon-weight.svg", Kind::communityMaterial, "weight"},
    {"assets/images/icon-yawn.svg", Kind::communityMaterial, "sleep"},
};

// The table holds pointers into the vector of halyxIconDefinitions, which is built once and not
// changed afterwards, so they stay valid. Both the UI thread and the workers look names up here:
// the static is built under the language's own guard and is read-only from then on. Should two
// rows carry the same name, the later one wins, since insert replaces.
const HalyxIconDefinition* definitionOf(const QString& name) {
    static const QHash<QString, const HalyxIconDefinition*> byName = [] {
        QHash<QString, const HalyxIconDefinition*> table;
        for (const HalyxIconDefinition& definition : halyxIconDefinitions()) table.insert(definition.name, &definition);
        return table;
    }();
    return byName.value(name, nullptr);
}

// Each unknown name is reported once, not on every repaint.
void reportMissing(const QString& name) {
    // This set has no lock. It is reached from halyxIconPixmap alone; the worker that draws ahead
    // leaves an unknown name without a picture and does not report it.
    static QSet<QString> reported;
    if (reported.contains(name)) return;
    reported.insert(name);
    Fimber::w(QStringLiteral("No icon for \"%1\"; nothing is drawn").arg(name));
}

// A new QImage holds uninitialised memory, so the fill is needed before anything is painted over
// it. An icon that cannot be drawn comes back as this blank image, which is not null.
QImage transparentImage(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// `face` is the font's outlines at any size; a worker passes a face of its own, since a raw
// font belongs to the thread that made it.
QImage renderGlyph(const IconGlyph& glyph, const QRawFont& face, const QColor& color, int pixels) {
    QImage image = transparentImage(pixels);
    QRawFont raw = face;
    // A face without a usable font gives the blank image rather than a null one, so the callers
    // take it as drawn and may cache it.
    if (!raw.isValid()) return image;
    raw.setPixelSize(pixels);
    // The code point goes through UCS-4 because icon fonts also use values above 0xFFFF, which
    // take two UTF-16 units but still give one glyph.
    const QList<quint32> indexes = raw.glyphIndexesForString(QString::fromUcs4(&glyph.codePoint, 1));
    // Glyph index 0 is the font's "missing glyph" box; drawing nothing is preferred to showing
    // that box.
    if (indexes.isEmpty() || indexes.first() == 0) return image;
    const QPainterPath path = raw.pathForGlyph(indexes.first());
    const qreal advance = raw.advancesForGlyphIndexes(indexes).value(0).x();
    // The glyph's em box, centred: icon fonts draw each icon inside its advance and between
    // ascent and descent, with the icon's own margin.
    const qreal boxHeight = raw.ascent() + raw.descent();
    // Half of the space left over goes to each side, and the value may be negative when the box is
    // larger than the image. With 20 pixels, an advance of 20, an ascent of 18 and a descent of 4,
    // x is 0 and the baseline is (20 - 22) / 2 + 18 = 17. The path is relative to its baseline
    // origin, hence the translate below.
    const qreal x = (pixels - advance) / 2.0;
    const qreal baseline = (pixels - boxHeight) / 2.0 + raw.ascent();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(x, baseline);
    painter.fillPath(path, color);
    return image;
}

// The drawing is stretched to the full square, whatever its own proportions. A resource that does
// not load gives the blank image.
QImage renderDrawing(const IconDrawing& drawing, const QColor& color, int pixels) {
    QImage image = transparentImage(pixels);
    QSvgRenderer renderer(drawing.resource);
    if (!renderer.isValid()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // The drawing's shape in the caller's colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps the alpha already painted and takes the colour from the fill, so the
    // drawing's own colours are lost and just its coverage counts. A half-transparent `color`
    // makes the whole shape half transparent as well. The fill has to come after the render, which
    // supplies that coverage.
    painter.fillRect(image.rect(), color);
    return image;
}

}  // namespace

// The list keeps the order of the rows and lives until the program ends. definitionOf keeps
// pointers to its elements, so it must not be changed or rebuilt after the first call.
const std::vector<HalyxIconDefinition>& halyxIconDefinitions() {
    static const std::vector<HalyxIconDefinition> definitions = [] {
        std::vector<HalyxIconDefinition> list;
        list.reserve(std::size(iconRows));
        for (const IconRow& row : iconRows) {
            list.push_back({QString::fromLatin1(row.name), row.kind, QString::fromLatin1(row.target)});
        }
        return list;
    }();
    return definitions;
}

namespace {

// `faceOf` gives the face of a font, made when first asked for, or none.
template <typename FaceOf>
std::optional<IconPicture> findIconIn(const QString& name, FaceOf&& faceOf) {
    // The same lookup serves both threads and they differ in `faceOf` alone: the UI thread passes
    // the shared faces, a worker its own. The result is none for an unknown name, for a font
    // without a face, and for a target the font's table does not list.
    const HalyxIconDefinition* definition = definitionOf(name);
    if (!definition) return std::nullopt;
    switch (definition->kind) {
        // A drawing needs no font, so `faceOf` is not called and no face is made for it.
        case Kind::drawing: return IconDrawing{definition->target};
        case Kind::material:
        case Kind::communityMaterial: {
            const IconFont font = definition->kind == Kind::material ? IconFont::material : IconFont::communityMaterial;
            // A worker's `faceOf` may give null when its font could not be prepared. The icon then
            // counts as not found there, and the UI thread looks it up again with its own face.
            const IconFontFace* face = faceOf(font);
            const std::optional<char32_t> codePoint = face ? face->codePoint(definition->target) : std::nullopt;
            if (!codePoint) return std::nullopt;
            return IconGlyph{font, *codePoint};
        }
    }
    return std::nullopt;
}

// `glyphFace` matters for a glyph alone; for a drawing the callers pass an empty QRawFont. Nothing
// here touches a QPixmap, which is why a worker can call it too.
QImage renderPictureImage(const IconPicture& picture, const QRawFont& glyphFace, const QColor& color, int pixels) {
    return std::holds_alternative<IconGlyph>(picture)
               ? renderGlyph(std::get<IconGlyph>(picture), glyphFace, color, pixels)
               : renderDrawing(std::get<IconDrawing>(picture), color, pixels);
}

// Device pixels for a logical size: 20 at ratio 1.25 gives 25, and 15 at 1.5 gives 22.5, which
// lround takes up to 23. The lower bound of 1 keeps a zero or tiny size from making an empty
// image, which would be null and read as "no picture".
int pixelsOf(int size, qreal devicePixelRatio) {
    return std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
}

// The ratio tells Qt how large the pixmap is on screen: 40 pixels at ratio 2 take up 20 logical
// ones. Without it the icon would be laid out at twice its size.
QPixmap pixmapOf(QImage image, qreal devicePixelRatio) {
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QString cacheKey(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
    // Built for every icon asked for: no format string to parse, and the usual ratio as is.
    QString key = QStringLiteral("halyx-icon|");
    // Room for what follows the name, so that the appends seldom reallocate: at size 20 and ratio
    // 1 that is 15 characters, of which the colour takes 9.
    key.reserve(key.size() + name.size() + 24);
    // The same key serves QPixmapCache and the pending icons, so an icon asked for ahead is found
    // only when all four parts agree. The colour includes its alpha. "flag" in opaque white at
    // size 20 and ratio 1 becomes "halyx-icon|flag|#ffffffff|20|1".
    key.append(name).append(u'|').append(color.name(QColor::HexArgb)).append(u'|').append(QString::number(size));
    key.append(u'|').append(devicePixelRatio == 1.0 ? QStringLiteral("1") : QString::number(devicePixelRatio));
    return key;
}

// An icon asked for ahead. Whoever takes it first draws it: the worker, or the UI thread when
// it needs the icon before the worker came to it (the pool may be busy with the start's reads),
// which then draws it itself rather than wait in the pool's queue.
struct AheadIcon {
    // Set before the batch goes to the worker and not changed while it is drawn, so the worker
    // reads it without the lock.
    HalyxIconRequest request;
    // A picture of the caller's own, drawn instead of the request's icon when set.
    std::function<QImage()> draw;
    // The state moves forward only. Whoever changes `waiting` to `drawing` under the lock owns the
    // icon, so it is not drawn by both threads. An icon claimed by the UI thread stays at
    // `drawing`: its pixmap goes to the cache and not back into the batch.
    enum State { waiting, drawing, drawn };
    State state = waiting;  // guarded by the batch's lock
    QImage image;           // null when the name has no picture here
};

// One group of icons drawn by one job. The job and the pending entries share ownership, so the
// batch lives as long as either needs it. `icons` must be complete before the job is queued: the
// worker walks it without the lock and the pending entries name their icon by index, so a later
// push_back would break both.
struct AheadBatch {
    std::mutex lock;
    // One condition for the whole batch, notified after each icon, so a waiter has to check the
    // state of its own icon.
    std::condition_variable finished;
    std::vector<AheadIcon> icons;
};

// Both the mark by which the file is recognised and its format number. A file that does not begin
// with exactly these bytes is ignored, so a change to the line format needs a change here as well.
constexpr QByteArrayView startIconsHeader = "halyx-start-icons 1\n";
// Far beyond what a start asks for (some 50 icons of 20 pixels); a file past them is not ours.
constexpr qint64 startIconsMaxBytes = 64 * 1024;
constexpr int startIconsMaxCount = 512;
constexpr int startIconMaxPixels = 512;
// The sum over all icons in device pixels. An icon of 512 by 512 has 262144 pixels, so sixteen of
// them reach this limit exactly and are still accepted, while a seventeenth is refused.
constexpr qint64 startIconsMaxArea = 4 * 1024 * 1024;

// One line for each icon with its fields parted by tabs, such as "flag", "#ffffffff", "20" and
// "1", in the order startIconOf reads them. Seventeen significant digits are enough to bring any
// double back unchanged.
QByteArray startIconsText(const QList<HalyxIconRequest>& requests) {
    QByteArray text(startIconsHeader.data(), startIconsHeader.size());
    for (const HalyxIconRequest& request : requests) {
        // The ratio exactly, so that it names the same cache entry when read back.
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(request.name, request.color.name(QColor::HexArgb), QString::number(request.size),
                         QString::number(request.devicePixelRatio, 'g', 17))
                    .toUtf8();
    }
    return text;
}

// Accepts just the form that QColor::name(HexArgb) writes: "#" and eight lower-case hex digits,
// alpha first. "#80ff0000" is red with alpha 128.
std::optional<QColor> argbColor(QStringView text) {
    // The length is tested first, since front() may not be called on an empty view.
    if (text.size() != 9 || text.front() != u'#') return std::nullopt;
    // The digits are checked one by one because toUInt is more lenient than this format, for
    // instance with capital letters.
    for (const QChar c : text.mid(1)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return std::nullopt;
    }
    bool ok = false;
    const uint argb = text.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgba(argb);
}

// Reads one line back into a request, or gives none when any field is off; parseStartIcons then
// drops the whole file.
std::optional<HalyxIconRequest> startIconOf(QStringView line) {
    const QList<QStringView> fields = line.split(u'\t');
    if (fields.size() != 4) return std::nullopt;
    const QString name = fields[0].toString();
    // Only a name of our tables: it is drawn from the fonts or our resources, never a path.
    if (!definitionOf(name)) return std::nullopt;
    const std::optional<QColor> color = argbColor(fields[1]);
    bool sizeOk = false;
    bool ratioOk = false;
    const int size = fields[2].toInt(&sizeOk);
    const double ratio = fields[3].toDouble(&ratioOk);
    if (!color || !sizeOk || !ratioOk || size < 1 || !(ratio > 0.0 && ratio <= 4.0)) return std::nullopt;
    if (pixelsOf(size, ratio) > startIconMaxPixels) return std::nullopt;
    return HalyxIconRequest{name, *color, size, ratio};
}

// A file that is not there gives no requests and no problem, as on a first start. An ignored file
// gives no requests and a reason to log.
struct StartIconsFile {
    QList<HalyxIconRequest> requests;
    // Why the file is ignored, when it is.
    QString problem;
};

// All or nothing: one bad line discards the icons read before it. Nothing is logged here, since
// this also runs on a worker; the text goes back in `problem` for the caller.
StartIconsFile parseStartIcons(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const auto ignored = [&path](const char* why) {
        return StartIconsFile{{},
                              QStringLiteral("The start's icons in %1 are ignored (%2); they are drawn as asked for.")
                                  .arg(path, QLatin1String(why))};
    };
    if (file.size() > startIconsMaxBytes) return ignored("too large");
    // One byte more than allowed is asked for, so that a file that grew after the size check, or
    // whose reported size was wrong, is still noticed by the test below.
    const QByteArray bytes = file.read(startIconsMaxBytes + 1);
    if (bytes.size() > startIconsMaxBytes) return ignored("too large");
    if (!bytes.startsWith(startIconsHeader)) return ignored("not written by Halyx");
    const QString text = QString::fromUtf8(bytes.sliced(startIconsHeader.size()));
    StartIconsFile read;
    qint64 area = 0;
    // Every line ends in a newline, so the split leaves an empty last part, which is skipped. The
    // views point into `text`, which has to outlive the loop.
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const std::optional<HalyxIconRequest> request = startIconOf(line);
        if (!request) return ignored("a line names no icon");
        const qint64 pixels = pixelsOf(request->size, request->devicePixelRatio);
        area += pixels * pixels;
        // Tested before the append: with 512 requests held, a 513th line makes the file ignored.
        // The area already includes the current icon.
        if (read.requests.size() >= startIconsMaxCount || area > startIconsMaxArea) return ignored("too many icons");
        read.requests.append(*request);
    }
    return read;
}

// The start before's icons as the worker listed them, before it draws them: their batch, and
// each one's cache key.
struct ListedIcons {
    // `keys` runs parallel to the batch's icons: keys[i] belongs to icons[i]. The batch is null
    // when the listing failed with an exception; for a missing or ignored file it exists but is
    // empty.
    std::shared_ptr<AheadBatch> batch;
    QStringList keys;
    QString problem;
};

// What a start asks for, remembered for the next one (UI thread).
struct StartIcons {
    QString path;
    // Until the UI thread first looks for an icon drawn ahead.
    std::optional<std::shared_future<ListedIcons>> listing;
    // `read` is the list the last start left and `asked` is what this start has asked for so far,
    // in order of first use. finishRememberingHalyxIcons compares the two to decide whether the
    // file needs writing.
    QList<HalyxIconRequest> read;
    QList<HalyxIconRequest> asked;
    QSet<QString> askedKeys;

    // Called for cached icons too, so that `asked` lists what the start used and not just what it
    // had to draw. The set drops repeats, so an icon keeps the place of its first use, which
    // becomes its place in the next start's drawing order.
    void note(const QString& key, const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
        if (askedKeys.contains(key)) return;
        askedKeys.insert(key);
        asked.append({name, color, size, devicePixelRatio});
    }
};

// Holds a value from startRememberingHalyxIcons until finishRememberingHalyxIcons and is empty
// otherwise, in which case icons are drawn but not noted.
std::optional<StartIcons>& startIcons() {
    static std::optional<StartIcons> remembering;
    return remembering;
}

using PendingIcons = QHash<QString, std::pair<std::shared_ptr<AheadBatch>, std::size_t>>;

// The start before's icons join the pending ones; those found drawn or pending already are
// passed by.
void adoptListedIcons(StartIcons& remembering, PendingIcons& pending) {
    // The worker lists them first thing, long before the window asks for an icon.
    const ListedIcons listed = std::exchange(remembering.listing, std::nullopt)->get();
    // The worker only passes the problem along; it is logged here, on the thread that takes over
    // the list.
    if (!listed.problem.isEmpty()) Fimber::w(listed.problem);
    if (!listed.batch) return;
    for (std::size_t i = 0; i < listed.batch->icons.size(); ++i) {
        AheadIcon& icon = listed.batch->icons[i];
        // Appended before the check below, so that `read` mirrors the file's whole list even when
        // some of its icons are already at hand. Otherwise the comparison at the end would see a
        // difference that is not there.
        remembering.read.append(icon.request);
        const QString& key = listed.keys[static_cast<qsizetype>(i)];
        QPixmap cached;
        if (pending.contains(key) || QPixmapCache::find(key, &cached)) {
            const std::lock_guard guard(listed.batch->lock);
            // Claiming the icon makes the worker skip it, as nobody will take its image from this
            // batch. If the worker has already begun, it is left to finish and the image goes
            // unused.
            if (icon.state == AheadIcon::waiting) icon.state = AheadIcon::drawing;
            continue;
        }
        pending.insert(key, {listed.batch, i});
    }
}

// The start before's icons with their cache keys, each once, read from `path` (a worker).
ListedIcons listStartIcons(const QString& path) {
    ListedIcons listed;
    // The result fulfils a promise that the UI thread and the drawing worker wait on. An exception
    // escaping from here would leave it without a value, so it is turned into a `problem` with a
    // null batch.
    try {
        StartIconsFile read = parseStartIcons(path);
        auto batch = std::make_shared<AheadBatch>();
        QSet<QString> keys;
        for (HalyxIconRequest& request : read.requests) {
            QString key = cacheKey(request.name, request.color, request.size, request.devicePixelRatio);
            // A repeated key is dropped before either list grows, which keeps keys and icons at
            // matching indexes.
            if (keys.contains(key)) continue;
            keys.insert(key);
            listed.keys.append(std::move(key));
            batch->icons.push_back({std::move(request)});
        }
        listed.batch = std::move(batch);
        listed.problem = std::move(read.problem);
    } catch (const std::exception& error) {
        listed = {
            {}, {}, QStringLiteral("The start's icons could not be read: %1").arg(QString::fromUtf8(error.what()))};
    }
    return listed;
}

// UI thread: the icons asked for ahead and not yet taken, by cache key.
PendingIcons& aheadIcons() {
    // While a list from the last start is outstanding, the first call takes it over, and that
    // waits until the worker has read the file. Later calls return at once. The function must stay
    // on the UI thread, since `pending` has no lock.
    static PendingIcons pending;
    if (std::optional<StartIcons>& remembering = startIcons(); remembering && remembering->listing) {
        adoptListedIcons(*remembering, pending);
    }
    return pending;
}

// The worker's faces, made from the bytes the start read, as the batch first needs each.
class WorkerFaces {
public:
    const IconFontFace* operator()(IconFont font) {
        std::optional<IconFontFace>& face = font == IconFont::material ? material_ : community_;
        bool& tried = font == IconFont::material ? materialTried_ : communityTried_;
        // `tried` is set on the first call whatever comes of it, so a font that cannot be prepared
        // is not attempted again for each icon.
        if (!std::exchange(tried, true)) {
            IconFontSource source = preparedIconFontSource(font);
            // A missing font or table is reported by the UI thread's face, once: its icons are
            // left to the UI thread.
            if (!source.fontData.isEmpty() && source.tableRead)
                face.emplace(debianIconFontFiles(font), std::move(source));
        }
        // Null tells findIconIn that there is no face here. Otherwise the pointer leads into this
        // object and stays valid for as long as the object lives, since a face is not replaced
        // once made.
        return face ? &*face : nullptr;
    }

private:
    std::optional<IconFontFace> material_;
    std::optional<IconFontFace> community_;
    bool materialTried_ = false;
    bool communityTried_ = false;
};

// Kept for the thread's life: a start sends several batches, and making a face costs more than
// most batches' drawing.
WorkerFaces& workerFaces() {
    // One set for each thread, because a raw font may be used only on the thread that made it.
    // Sharing this object between threads would break that rule.
    thread_local WorkerFaces faces;
    return faces;
}

// Works through the batch in order and holds the lock just to change a state, not while drawing.
// The UI thread can therefore claim a later icon, or take a finished one, while another is being
// drawn.
void drawBatch(const std::shared_ptr<AheadBatch>& batch) {
    WorkerFaces& faces = workerFaces();
    for (AheadIcon& icon : batch->icons) {
        {
            const std::lock_guard guard(batch->lock);
            // The UI thread already claimed this icon in takeAheadIcon or adoptListedIcons.
            if (icon.state != AheadIcon::waiting) continue;
            icon.state = AheadIcon::drawing;
        }
        // Stays null when the worker finds no picture. The icon is still marked as drawn below, or
        // a UI thread waiting for it would never wake; takeAheadIcon reads the null image as "draw
        // it yourself".
        QImage image;
        const HalyxIconRequest& request = icon.request;
        if (icon.draw) {
            image = icon.draw();
        } else if (const std::optional<IconPicture> picture = findIconIn(request.name, faces)) {
            // findIconIn gives a glyph only when this font's face exists, so the pointer from
            // `faces` is not null here.
            const QRawFont glyphFace = std::holds_alternative<IconGlyph>(*picture)
                                           ? faces(std::get<IconGlyph>(*picture).font)->rawFont()
                                           : QRawFont();
            image = renderPictureImage(*picture, glyphFace, request.color,
                                       pixelsOf(request.size, request.devicePixelRatio));
        }
        {
            // Image and state change under one lock, so a thread that sees `drawn` also sees the
            // finished image.
            const std::lock_guard guard(batch->lock);
            icon.image = std::move(image);
            icon.state = AheadIcon::drawn;
        }
        // Sent after the lock is released, so that a woken thread can take it straight away.
        batch->finished.notify_all();
    }
}

// The icon drawn ahead under `key`, if the worker drew (or is drawing) it; none when it was
// not asked for ahead, the UI thread came first, or the worker found no picture.
std::optional<QImage> takeAheadIcon(const QString& key) {
    auto& pending = aheadIcons();
    const auto found = pending.find(key);
    if (found == pending.end()) return std::nullopt;
    // Copied out of the table, because the erase below destroys the entry and perhaps its hold on
    // the batch.
    const auto [batch, index] = found.value();
    // The entry goes whatever the outcome, so an icon can be taken once. After that it is found in
    // the pixmap cache or drawn anew.
    pending.erase(found);
    std::unique_lock guard(batch->lock);
    AheadIcon& icon = batch->icons[index];
    if (icon.state == AheadIcon::waiting) {
        icon.state = AheadIcon::drawing;  // the worker passes it by
        return std::nullopt;
    }
    // An icon still pending and marked `drawing` is in the worker's hands, so waiting for it takes
    // no longer than the rest of that one drawing. The condition is checked again on each wake,
    // since the notice may be for another icon of the batch.
    batch->finished.wait(guard, [&icon] { return icon.state == AheadIcon::drawn; });
    if (icon.image.isNull()) return std::nullopt;
    return std::move(icon.image);
}

}  // namespace

// Uses the faces of iconFontFace, which belong to the UI thread; a worker goes through its own
// WorkerFaces instead.
std::optional<IconPicture> findHalyxIcon(const QString& name) {
    return findIconIn(name, [](IconFont font) { return &iconFontFace(font); });
}

// Call it on the UI thread, as it reads the pending icons and the pixmap cache. Each icon becomes
// pending before the job is queued, so a request arriving before the worker gets there finds it
// `waiting` and claims it.
void drawHalyxIconsAhead(const QList<HalyxIconRequest>& requests) {
    auto batch = std::make_shared<AheadBatch>();
    auto& pending = aheadIcons();
    for (const HalyxIconRequest& request : requests) {
        const QString key = cacheKey(request.name, request.color, request.size, request.devicePixelRatio);
        QPixmap cached;
        // Skips what is cached or already on its way, and also a repeat within `requests`, since
        // the first one has been inserted by then.
        if (pending.contains(key) || QPixmapCache::find(key, &cached)) continue;
        // The index is the size before the push_back below, which is where the icon will stand.
        pending.insert(key, {batch, batch->icons.size()});
        batch->icons.push_back({request});
    }
    if (batch->icons.empty()) return;
    (void)QtConcurrent::run(&halyxIconsAheadPool(), [batch] { drawBatch(batch); });
}

void prepareHalyxIconsAhead() {
    (void)QtConcurrent::run(&halyxIconsAheadPool(), [] {
        // Making the faces is the whole point; the results stay in this thread's WorkerFaces for
        // batches that later run on the same thread.
        for (const IconFont font : {IconFont::material, IconFont::communityMaterial}) (void)workerFaces()(font);
    });
}

QThreadPool& halyxIconsAheadPool() {
    static QThreadPool* const pool = newPoolWaitedForAtExit(QStringLiteral("halyxIconsAhead"), 1);
    return *pool;
}

namespace {

// A prefix other than cacheKey's keeps a caller's key from meeting an icon's key in the shared
// table of pending icons.
QString pictureKey(const QString& key) { return QStringLiteral("halyx-picture|") + key; }

}  // namespace

// `draw` runs on the worker's thread, or not at all when the picture is taken before its turn.
// While a key is pending, a second call for it is dropped together with its `draw`; once taken,
// the key may be used again.
void drawPictureAhead(const QString& key, std::function<QImage()> draw) {
    const QString pendingKey = pictureKey(key);
    auto& pending = aheadIcons();
    if (pending.contains(pendingKey)) return;
    auto batch = std::make_shared<AheadBatch>();
    pending.insert(pendingKey, {batch, 0});
    batch->icons.push_back({{}, std::move(draw)});
    (void)QtConcurrent::run(&halyxIconsAheadPool(), [batch] { drawBatch(batch); });
}

// None when the worker has not begun, and the caller then draws the picture itself. If it is being
// drawn, this waits for it. The picture is not cached here, so a second take of the same key gives
// none.
std::optional<QImage> takePictureDrawnAhead(const QString& key) { return takeAheadIcon(pictureKey(key)); }

// Always draws, without looking in the cache or storing there. It uses the UI thread's faces and
// makes a QPixmap, so it belongs on that thread.
QPixmap renderIconPicture(const IconPicture& picture, const QColor& color, int size, qreal devicePixelRatio) {
    const QRawFont glyphFace = std::holds_alternative<IconGlyph>(picture)
                                   ? iconFontFace(std::get<IconGlyph>(picture).font).rawFont()
                                   : QRawFont();
    return pixmapOf(renderPictureImage(picture, glyphFace, color, pixelsOf(size, devicePixelRatio)), devicePixelRatio);
}

namespace {

// Counts the icons that were neither cached nor drawn ahead. Names without an icon are not
// counted.
int drawnOnTheSpot = 0;

}  // namespace

QPixmap halyxIconPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
    const QString key = cacheKey(name, color, size, devicePixelRatio);
    std::optional<StartIcons>& remembering = startIcons();
    QPixmap pixmap;
    // The cache is asked before the pending icons, so a hit costs no lock and no wait for the
    // worker. QPixmapCache may drop entries when it is full, and such an icon is simply drawn
    // again.
    if (QPixmapCache::find(key, &pixmap)) {
        if (remembering) remembering->note(key, name, color, size, devicePixelRatio);
        return pixmap;
    }
    // None covers several cases: not asked for ahead, claimed here before the worker came to it,
    // or without a picture on the worker. All of them go on to the drawing below.
    if (std::optional<QImage> drawn = takeAheadIcon(key)) {
        pixmap = pixmapOf(std::move(*drawn), devicePixelRatio);
        QPixmapCache::insert(key, pixmap);
        if (remembering) remembering->note(key, name, color, size, devicePixelRatio);
        return pixmap;
    }
    const std::optional<IconPicture> picture = findHalyxIcon(name);
    if (!picture) {
        reportMissing(name);
        // The null pixmap is neither cached nor noted. Noting it would put a name into the file
        // that the next start does not know, and one such line makes it ignore the whole file.
        return {};
    }
    pixmap = renderIconPicture(*picture, color, size, devicePixelRatio);
    ++drawnOnTheSpot;
    QPixmapCache::insert(key, pixmap);
    if (remembering) remembering->note(key, name, color, size, devicePixelRatio);
    return pixmap;
}

int halyxIconsDrawnOnTheSpot() { return drawnOnTheSpot; }

// Reads the file on the calling thread and leaves the remembering state alone. The list is empty
// when there is no file or when it is ignored, and the reason for the latter is logged.
QList<HalyxIconRequest> readRememberedHalyxIcons(const QString& path) {
    StartIconsFile read = parseStartIcons(path);
    if (!read.problem.isEmpty()) Fimber::w(read.problem);
    return read.requests;
}

void startRememberingHalyxIcons(const QString& path) {
    std::optional<StartIcons>& remembering = startIcons();
    // A second call before finishRememberingHalyxIcons changes nothing: the first path and what
    // was noted so far stay.
    if (remembering) return;
    remembering.emplace();
    remembering->path = path;
    // The file is read on a worker, so that the start's thread waits for no disk; not on the one
    // that draws, which makes its faces first, while the start's thread waits for this list
    // before it takes its first icon.
    auto listing = std::make_shared<std::promise<ListedIcons>>();
    // Shared because two sides wait for the same list: the UI thread in adoptListedIcons and the
    // worker that draws it.
    const std::shared_future<ListedIcons> listed = listing->get_future().share();
    remembering->listing = listed;
    (void)QtConcurrent::run(&backgroundPool(), [path, listing] { listing->set_value(listStartIcons(path)); });
    // Drawn in turn with the batches asked for after it.
    (void)QtConcurrent::run(&halyxIconsAheadPool(), [listed] {
        // The reference leads into the shared state, which the captured future keeps alive while
        // the batch is drawn. The batch is null when the listing failed.
        if (const std::shared_ptr<AheadBatch>& batch = listed.get().batch) drawBatch(batch);
    });
}

QFuture<void> finishRememberingHalyxIcons() {
    (void)aheadIcons();
    // The call above takes over a list that nobody has looked at yet; without it `read` would
    // still be empty and the comparison would go wrong. Emptying the state ends the noting, and
    // remembering can be started anew afterwards.
    std::optional<StartIcons> finished = std::exchange(startIcons(), std::nullopt);
    // The same requests in the same order leave the file as it is. A different order alone is
    // enough to write it again.
    if (!finished || finished->asked == finished->read) return QtFuture::makeReadyFuture();
    // The text is built here, on the calling thread, so the worker gets its own copy of path and
    // contents and touches no shared state.
    return QtConcurrent::run(&backgroundPool(), [path = finished->path, text = startIconsText(finished->asked)] {
        try {
            const QString folder = QFileInfo(path).absolutePath();
            if (!QDir().mkpath(folder)) {
                throw FileSystemException(QStringLiteral("Cannot create the cache folder."), folder);
            }
            writeFileAtomically(path, text);
        } catch (const std::exception& error) {
            // A failed write costs the next start its head start and nothing else: the error is
            // logged and the future finishes normally.
            Fimber::w(QStringLiteral("The start's icons could not be remembered."), error);
        }
    });
}

namespace {

// An icon's pixmaps beyond the plain one (doubled, and the screen's own ratio) are drawn the
// first time something asks for a ratio above 1, or for the whole set. On ordinary screens
// nothing does: the start drew every icon of the bars and pages twice for nothing. Asked at
// ratio 1 an icon picks its plain pixmap whatever else it holds, so it shows the same.
class HalyxIconEngine final : public QPixmapIconEngine {
public:
    HalyxIconEngine(QString name, QColor color, int size, const QPixmap& plain)
        : name_(std::move(name)), color_(color), size_(size) {
        // The base's addPixmap is named outright because the override below calls complete(),
        // which would draw the larger pixmaps at once and undo the delay this class exists for.
        QPixmapIconEngine::addPixmap(plain, QIcon::Normal, QIcon::Off);
    }

    // Every pixmap the icon stands for, as an icon that holds them all held them.
    void complete() {
        // The flag is set before any drawing, so the work is done once and later calls return
        // here.
        if (std::exchange(complete_, true)) return;
        // Goes through halyxIconPixmap, so pixmaps that are cached or drawn ahead are used and the
        // request is noted for the next start.
        QPixmapIconEngine::addPixmap(halyxIconPixmap(name_, color_, size_, 2.0), QIcon::Normal, QIcon::Off);
        const qreal screenRatio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        // Ratios 1 and 2 are covered by the plain and the doubled pixmap. For an icon of size 20
        // on a screen at 1.5 the set is 20, 40 and 30 pixels.
        if (screenRatio != 1.0 && screenRatio != 2.0) {
            QPixmapIconEngine::addPixmap(halyxIconPixmap(name_, color_, size_, screenRatio), QIcon::Normal,
                                         QIcon::Off);
        }
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        // The ratio of the device painted on decides, which may be a pixmap rather than the
        // screen. The application's ratio stands in when the painter has no device.
        completeAbove(device ? device->devicePixelRatioF() : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0));
        QPixmapIconEngine::paint(painter, rect, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        completeAbove(scale);
        return QPixmapIconEngine::scaledPixmap(size, mode, state, scale);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        // The sizes reported have to include the larger pixmaps, so asking for them is one of the
        // cases that need the full set.
        complete();
        return QPixmapIconEngine::availableSizes(mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        // The icon's own pixmaps go in first, so that the added one joins a full set in the same
        // order as if all had been there from the beginning.
        complete();
        QPixmapIconEngine::addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        complete();
        QPixmapIconEngine::addFile(fileName, size, mode, state);
    }
    bool isNull() override { return false; }  // made from a drawn plain pixmap
    QIconEngine* clone() const override {
        // The copy takes over the pixmaps and the `complete_` flag, so a full set is not drawn
        // twice. The copy is completed while the original, const here, keeps its delay.
        auto* copy = new HalyxIconEngine(*this);
        copy->complete();
        return copy;
    }
    bool write(QDataStream& out) const override {
        // Writing stores the pixmaps held, and the reader cannot draw the others later, so the set
        // is filled first. The cast is needed because write is const; halyxIcon and clone create
        // the engines as non-const objects.
        const_cast<HalyxIconEngine*>(this)->complete();
        return QPixmapIconEngine::write(out);
    }
    void virtual_hook(int id, void* data) override {
        // Qt can ask for a scaled pixmap and for the null state through hook ids as well as
        // through the methods above, so the same rules are applied here. Other ids go to the base
        // unchanged.
        if (id == QIconEngine::ScaledPixmapHook) {
            completeAbove(static_cast<QIconEngine::ScaledPixmapArgument*>(data)->scale);
        } else if (id == QIconEngine::IsNullHook) {
            *static_cast<bool*>(data) = false;
            return;
        }
        QPixmapIconEngine::virtual_hook(id, data);
    }

private:
    // Private so that clone, which also completes the copy, is the one way to duplicate an engine.
    HalyxIconEngine(const HalyxIconEngine&) = default;
    void completeAbove(qreal scale) {
        // At ratio 1 or below the plain pixmap is enough, so nothing more is drawn.
        if (scale > 1.0) complete();
    }

    // What the icon was asked for with, kept so that complete() can ask for the same icon at other
    // ratios.
    QString name_;
    QColor color_;
    int size_ = 0;
    bool complete_ = false;
};

}  // namespace

QIcon halyxIcon(const QString& name, const QColor& color, int size) {
    const QPixmap plain = halyxIconPixmap(name, color, size, 1.0);
    // An unknown name gives a null QIcon. This also lets the engine's isNull answer false without
    // looking, since no engine is made without a plain pixmap.
    if (plain.isNull()) return {};
    // The QIcon returned below takes ownership of the engine.
    auto* engine = new HalyxIconEngine(name, color, size, plain);
    // A screen above ratio 1 asks for them at once.
    if (qGuiApp && qGuiApp->devicePixelRatio() != 1.0) engine->complete();
    return QIcon(engine);
}

namespace {

// Only looks: the icon stays pending, and a drawing under way is not waited for. It is false once
// the icon has been taken, and also when the worker finished without finding a picture.
bool isDrawnAhead(const QString& key) {
    const auto found = aheadIcons().constFind(key);
    if (found == aheadIcons().cend()) return false;
    const auto& [batch, index] = found.value();
    const std::lock_guard guard(batch->lock);
    const AheadIcon& icon = batch->icons[index];
    return icon.state == AheadIcon::drawn && !icon.image.isNull();
}

}  // namespace

bool isHalyxIconDrawnAhead(const HalyxIconRequest& request) {
    return isDrawnAhead(cacheKey(request.name, request.color, request.size, request.devicePixelRatio));
}

bool isPictureDrawnAhead(const QString& key) { return isDrawnAhead(pictureKey(key)); }

// Has to name the same ratios as halyxIcon and HalyxIconEngine::complete, or the icons drawn ahead
// lie under keys nobody asks for. A screen at ratio 1 gives one request, at 2 it gives 1 and 2,
// and at 1.5 it gives 1, 2 and 1.5.
QList<HalyxIconRequest> halyxIconRequests(const QString& name, const QColor& color, int size) {
    QList<HalyxIconRequest> requests{{name, color, size, 1.0}};
    // What halyxIcon draws at once on such a screen.
    const qreal screenRatio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    if (screenRatio != 1.0) {
        requests.append({name, color, size, 2.0});
        if (screenRatio != 2.0) requests.append({name, color, size, screenRatio});
    }
    return requests;
}

IconGlyph materialIconForCodePoint(char32_t codePoint) {
    // Built on the first call from the font's table, keeping just the code points the font has a
    // glyph for, so that a listed icon without an outline is not handed out.
    static const QSet<char32_t> catalogued = [] {
        QSet<char32_t> codePoints;
        const IconFontFace& face = iconFontFace(IconFont::material);
        for (const auto& [name, point] : face.catalogue()) {
            if (face.hasGlyph(point)) codePoints.insert(point);
        }
        return codePoints;
    }();
    if (catalogued.contains(codePoint)) return {IconFont::material, codePoint};
    // Any other code point becomes the "help_outline" glyph, so the caller always gets a glyph to
    // draw. If the font's table lacks that name too, the code point is 0.
    return {IconFont::material, iconFontFace(IconFont::material).codePoint(QStringLiteral("help_outline")).value_or(0)};
}

std::optional<IconGlyph> materialIconNamed(const QString& name) {
    const std::optional<char32_t> codePoint = iconFontFace(IconFont::material).codePoint(name);
    if (!codePoint) return std::nullopt;
    return IconGlyph{IconFont::material, *codePoint};
}
