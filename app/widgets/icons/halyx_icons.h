#pragma once

// The program's one icon source. Every icon is named, either by a short name ("settings",
// "eye-off") or by the asset path the pages know it by ("assets/images/icon-target.svg"); each
// name stands for a glyph of one of Debian's icon fonts (widgets/icons/icon_fonts.h) or, where
// no glyph fits, for a small drawing of our own. Icons are drawn in the colour the caller takes
// from the theme; rendered pixmaps are cached per name, colour, size and pixel ratio.
//
// A name that stands for nothing, or whose font is not installed, is logged once and gives a
// null icon: nothing is drawn rather than an empty box. UI thread only (the pixmap cache), except
// the drawing ahead, which runs on a worker.

#include "widgets/icons/icon_fonts.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QFuture>
#include <QPixmap>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

// A glyph of an icon font.
struct IconGlyph {
    IconFont font = IconFont::material;
    char32_t codePoint = 0;

    bool operator==(const IconGlyph&) const = default;
};

// A drawing of our own, a resource path (":/icons/…svg").
struct IconDrawing {
    QString resource;

    bool operator==(const IconDrawing&) const = default;
};

using IconPicture = std::variant<IconGlyph, IconDrawing>;

// What a program name stands for, before the fonts are consulted.
struct HalyxIconDefinition {
    QString name;
    enum class Kind { material, communityMaterial, drawing } kind = Kind::material;
    // The glyph's name in its font, or the drawing's resource path.
    QString target;
};

// Every icon the program uses, by name.
const std::vector<HalyxIconDefinition>& halyxIconDefinitions();

// The picture `name` stands for; none when the name is unknown or its font lacks the glyph.
std::optional<IconPicture> findHalyxIcon(const QString& name);

// `name` drawn in `color`, `size` logical pixels square, at `devicePixelRatio`. A null pixmap
// when the name has no picture (logged once per name).
QPixmap halyxIconPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio);

// `name` as an icon in `color` at `size`, sharp on ordinary and doubled pixel ratios. A null
// icon when the name has no picture.
QIcon halyxIcon(const QString& name, const QColor& color, int size);

// One icon as halyxIconPixmap is asked for it.
struct HalyxIconRequest {
    QString name;
    QColor color;
    int size = 0;
    qreal devicePixelRatio = 1.0;

    bool operator==(const HalyxIconRequest&) const = default;
};

// Starts drawing `requests` on a worker (those not drawn already), so that a window being built
// finds them drawn: halyxIconPixmap takes each from there the first time it is asked for it,
// drawing it itself if the worker has not come to it yet. Call after prepareIconFonts.
void drawHalyxIconsAhead(const QList<HalyxIconRequest>& requests);

// Makes the faces the worker draws with, so that the first icons asked for ahead find them made.
// Call once, after prepareIconFonts.
void prepareHalyxIconsAhead();

// The worker that draws ahead: a thread of its own, so that its drawings never wait behind the
// start's reads on the shared pool. One thread: it draws in the order asked.
QThreadPool& halyxIconsAheadPool();

// How many icons halyxIconPixmap drew itself on this run, rather than found cached or drawn ahead.
int halyxIconsDrawnOnTheSpot();

// The icons a start asked for, as remembered in `path`; none when the file is missing, too
// large, not of our making, or names an icon the tables do not know (or a size, colour or ratio
// no icon is drawn at), which is logged. Any thread.
QList<HalyxIconRequest> readRememberedHalyxIcons(const QString& path);

// The start's icons: those remembered in `path` by the start before are read and drawn ahead on
// the worker at once (before the theme is in, in the colours it had then), and every icon asked
// for from now on is remembered until finishRememberingHalyxIcons. Once per start; a second call
// before the finish does nothing. UI thread.
void startRememberingHalyxIcons(const QString& path);

// Stops remembering, and writes what was asked for to the file when it differs from what the
// file held (an atomic replace, on the shared pool; the future ends when it is written or the
// write failed). Nothing to write, or no start to finish, gives a finished future. UI thread.
QFuture<void> finishRememberingHalyxIcons();

// Whether the worker has drawn `request` and it waits to be taken.
bool isHalyxIconDrawnAhead(const HalyxIconRequest& request);

// Starts drawing a picture of the caller's own under `key` on the same worker, for one that
// is dear to draw on the UI thread as a window is built. `draw` runs on the worker: it paints
// only on images.
void drawPictureAhead(const QString& key, std::function<QImage()> draw);

// The picture drawn ahead under `key`, waiting for the worker while it draws it; none when it
// was not asked for, was taken already, or the worker has not come to it yet: the caller then
// draws it itself, and the worker passes it by.
std::optional<QImage> takePictureDrawnAhead(const QString& key);

// Whether the worker has drawn the picture under `key` and it waits to be taken.
bool isPictureDrawnAhead(const QString& key);

// What halyxIcon(name, color, size) draws at once, as requests to draw ahead.
QList<HalyxIconRequest> halyxIconRequests(const QString& name, const QColor& color, int size);

// A picture drawn in `color`, `size` logical pixels square (uncached).
QPixmap renderIconPicture(const IconPicture& picture, const QColor& color, int size, qreal devicePixelRatio);

// The Material glyph at `codePoint`, from the font's named catalogue (built once on first use;
// aliases that share a glyph collapse into one entry); a code point the catalogue lacks gives
// the help-outline glyph.
IconGlyph materialIconForCodePoint(char32_t codePoint);

// The Material glyph named `name` in the catalogue, if any.
std::optional<IconGlyph> materialIconNamed(const QString& name);
