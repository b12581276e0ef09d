#include "widgets/icons/halyx_icons.h"
#include "mod_tag_manager/category_icon_palette.h"

#include "halyx/shell/navigation.h"
#include "widgets/controls/toolbar_style.h"
#include "utils/background_pool.h"
#include "utils/logging.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QRawFont>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

class IconsRecordingLogger final : public LogSink {
public:
    void log(const LogEntry& entry) override { entries.push_back(entry); }
    int warningsMentioning(const QString& text) const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) {
            return e.level == LogLevel::warning && e.message.contains(text);
        }));
    }
    std::vector<LogEntry> entries;
};

class IconsLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fimber::setConsoleLogger(logger);
        Fimber::setLoggingConfigured(true);
    }
    void TearDown() override {
        Fimber::setLoggingConfigured(false);
        Fimber::setConsoleLogger(nullptr);
    }
    std::shared_ptr<IconsRecordingLogger> logger = std::make_shared<IconsRecordingLogger>();
};

// Whether the installed font of that family, as the font database finds it without falling back
// to other fonts, draws `codePoint`.
bool iconsFontDraws(IconFont font, char32_t codePoint) {
    QFont query(iconFontFace(font).family());
    query.setStyleStrategy(QFont::NoFontMerging);
    query.setPixelSize(24);
    return QRawFont::fromFont(query).supportsCharacter(static_cast<uint>(codePoint));
}

// The icon names written into the application's sources: every asset path of an icon, and the
// names handed to the icon calls and the bars' icon buttons. Comments are left out.
std::map<QString, std::set<QString>> iconsNamedInSources() {
    static const QRegularExpression assetPath(
        QStringLiteral("\"(assets/images/(?:icon-[A-Za-z0-9-]+\\.svg|brannix/icon\\.png))\""));
    static const QRegularExpression iconCall(QStringLiteral(
        "\\b(?:glyphIcon|halyxIcon|halyxIconPixmap|halyxIconRequests|ToolbarIconButton|setGlyph)\\(|\\bTile\\{"));
    static const QRegularExpression literal(QStringLiteral("QStringLiteral\\(\"([^\"]+)\"\\)"));
    static const QRegularExpression tileGlyph(QStringLiteral("Tile\\{\"[^\"]*\",\\s*\"([^\"]+)\""));
    std::map<QString, std::set<QString>> found;
    const QString appFolder = QStringLiteral(HALYX_SOURCE_DIR "/app");
    QDirIterator files(appFolder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString relative = file.mid(appFolder.size() + 1);
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << file.toStdString();
            continue;
        }
        const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
            const QString where = relative + u':' + QString::number(i + 1);
            for (auto match = assetPath.globalMatch(code); match.hasNext();)
                found[match.next().captured(1)].insert(where);
            if (!iconCall.match(code).hasMatch()) continue;
            for (auto match = literal.globalMatch(code); match.hasNext();)
                found[match.next().captured(1)].insert(where);
            for (auto match = tileGlyph.globalMatch(code); match.hasNext();)
                found[match.next().captured(1)].insert(where);
        }
    }
    return found;
}

TEST(HalyxIcons, BothIconFontsAreInstalledAndNamed) {
    for (const IconFont font : {IconFont::material, IconFont::communityMaterial}) {
        SCOPED_TRACE(debianIconFontFiles(font).package.toStdString());
        const IconFontFace& face = iconFontFace(font);
        EXPECT_TRUE(face.isAvailable());
        EXPECT_FALSE(face.family().isEmpty());
        EXPECT_GT(face.catalogue().size(), 1000u);
    }
    EXPECT_EQ(iconFontFace(IconFont::material).family(), QStringLiteral("Material Icons"));
    EXPECT_EQ(iconFontFace(IconFont::material).codePoint(QStringLiteral("settings")), char32_t(0xE8B8));
    EXPECT_EQ(iconFontFace(IconFont::communityMaterial).codePoint(QStringLiteral("view-carousel")).has_value(), true);
    EXPECT_EQ(iconFontFace(IconFont::material).codePoint(QStringLiteral("view-carousel")), std::nullopt);
}

// Every icon of the table is a glyph the installed font draws (checked through the font
// database, not through the table's own lookup) or a drawing that loads.
TEST(HalyxIcons, EveryDefinedIconHasAPicture) {
    std::set<QString> names;
    for (const HalyxIconDefinition& definition : halyxIconDefinitions()) {
        SCOPED_TRACE(definition.name.toStdString());
        EXPECT_TRUE(names.insert(definition.name).second) << "defined twice";
        const std::optional<IconPicture> picture = findHalyxIcon(definition.name);
        ASSERT_TRUE(picture.has_value()) << "no glyph " << definition.target.toStdString();
        if (const auto* glyph = std::get_if<IconGlyph>(&*picture)) {
            EXPECT_TRUE(iconsFontDraws(glyph->font, glyph->codePoint));
        } else {
            EXPECT_TRUE(QSvgRenderer(std::get<IconDrawing>(*picture).resource).isValid());
        }
    }
}

TEST(HalyxIcons, EveryNameTheProgramUsesResolves) {
    for (const HalyxTools tool : allHalyxTools) {
        SCOPED_TRACE(toString(tool).toStdString());
        EXPECT_TRUE(findHalyxIcon(HalyxToolsUI::icon(tool).source).has_value());
        EXPECT_FALSE(toolIcon(tool, Qt::white, 24).isNull());
    }
    const auto named = iconsNamedInSources();
    // The bars' buttons alone name more than a dozen.
    EXPECT_GT(named.size(), 12u);
    for (const auto& [name, places] : named) {
        QStringList where(places.begin(), places.end());
        EXPECT_TRUE(findHalyxIcon(name).has_value())
            << name.toStdString() << " in " << where.join(QStringLiteral(", ")).toStdString();
    }
    // The category icons are named by asset paths built from their names.
    for (const CategoryIcon& icon : allCategoryIcons()) {
        if (const SvgCategoryIcon* svg = icon.asSvg()) {
            EXPECT_TRUE(findHalyxIcon(svg->assetPath).has_value()) << svg->assetPath.toStdString();
        }
    }
}

// A face made on the UI thread from what a worker read draws every glyph as one read there,
// and needs no font of the database: its family is the font's own.
TEST(HalyxIcons, AFaceFromBytesReadOnAWorkerDrawsAsOneReadHere) {
    for (const IconFont font : {IconFont::material, IconFont::communityMaterial}) {
        const IconFontFiles files = debianIconFontFiles(font);
        SCOPED_TRACE(files.package.toStdString());
        IconFontSource read =
            QtConcurrent::run(&backgroundPool(), [files] { return readIconFontSource(files); }).result();
        ASSERT_FALSE(read.fontData.isEmpty());
        EXPECT_TRUE(read.tableRead);
        const IconFontFace fromWorker(files, std::move(read));
        const IconFontFace here(files);
        ASSERT_TRUE(fromWorker.isAvailable());
        EXPECT_EQ(fromWorker.family(), here.family());
        EXPECT_EQ(fromWorker.catalogue(), here.catalogue());
        EXPECT_EQ(fromWorker.catalogue(), iconFontFace(font).catalogue());
        int drawn = 0;
        for (std::size_t i = 0; i < fromWorker.catalogue().size(); i += 97) {
            const char32_t codePoint = fromWorker.catalogue()[i].second;
            if (!here.hasGlyph(codePoint)) continue;
            QRawFont a = fromWorker.rawFont();
            QRawFont b = here.rawFont();
            a.setPixelSize(24);
            b.setPixelSize(24);
            const QString text = QString::fromUcs4(&codePoint, 1);
            EXPECT_EQ(a.pathForGlyph(a.glyphIndexesForString(text).value(0)),
                      b.pathForGlyph(b.glyphIndexesForString(text).value(0)));
            ++drawn;
        }
        EXPECT_GT(drawn, 10);
    }
}

TEST(HalyxIcons, MaterialGlyphByCodePoint) {
    struct Case {
        char32_t asked;
        char32_t drawn;
    };
    const Case cases[] = {
        {0xE8B8, 0xE8B8},   // settings
        {0xE55A, 0xE55A},   // two names share this glyph
        {0xE148, 0xE148},   // add_circle_outline
        {0xF079C, 0xE8FD},  // not in the catalogue: help_outline
        {0x41, 0xE8FD},     // a letter is no icon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<uint>(c.asked));
        EXPECT_EQ(materialIconForCodePoint(c.asked), (IconGlyph{IconFont::material, c.drawn}));
    }
    EXPECT_EQ(materialIconNamed(QStringLiteral("help_outline")), (IconGlyph{IconFont::material, 0xE8FD}));
    EXPECT_EQ(materialIconNamed(QStringLiteral("no_such_icon")), std::nullopt);
}

TEST(HalyxIcons, NameTableRows) {
    const QString scss = QStringLiteral(
        "$material-icons-codepoints: map-merge((\n"
        "\t\"10k\": e951,\n"
        "    \"account-box\": F006,\n"
        "\t\"last\": f0a1b\n"
        "$mdi-version:          \"1.6.50\" !default;\n"
        "\t\"broken\": xyz,\n"
        "), $material-icons-codepoints);\n");
    const std::vector<std::pair<QString, char32_t>> expected{
        {QStringLiteral("10k"), 0xE951}, {QStringLiteral("account-box"), 0xF006}, {QStringLiteral("last"), 0xF0A1B}};
    EXPECT_EQ(parseIconNameTable(scss), expected);
}

struct IconsInk {
    int pixels = 0;
    int wrongColour = 0;
    QRect bounds;
};

// The drawn pixels of `image`: how many are opaque enough to judge, how many of those are not
// `colour`, and where the drawing lies.
IconsInk iconsInkOf(const QImage& rendered, const QColor& colour) {
    const QImage image = rendered.convertToFormat(QImage::Format_ARGB32);
    IconsInk ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0) continue;
            ink.bounds = ink.bounds.united(QRect(x, y, 1, 1));
            if (qAlpha(pixel) < 128) continue;
            ++ink.pixels;
            if (std::abs(qRed(pixel) - colour.red()) > 3 || std::abs(qGreen(pixel) - colour.green()) > 3 ||
                std::abs(qBlue(pixel) - colour.blue()) > 3) {
                ++ink.wrongColour;
            }
        }
    }
    return ink;
}

// Each kind of picture takes the caller's colour and sits in the middle of its square.
TEST(HalyxIcons, RenderedInTheGivenColourAndCentred) {
    const QColor colour(200, 30, 40);
    for (const char* name : {"settings", "assets/images/icon-view-carousel.svg", "assets/images/icon-death-star.svg"}) {
        SCOPED_TRACE(name);
        const QPixmap pixmap = halyxIconPixmap(QString::fromLatin1(name), colour, 48, 2.0);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(96, 96));
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
        const IconsInk ink = iconsInkOf(pixmap.toImage(), colour);
        EXPECT_GT(ink.pixels, 96 * 96 / 8);
        EXPECT_EQ(ink.wrongColour, 0);
        EXPECT_NEAR(ink.bounds.left(), 95 - ink.bounds.right(), 3);
        EXPECT_NEAR(ink.bounds.top(), 95 - ink.bounds.bottom(), 3);
    }
    const QPixmap first = halyxIconPixmap(QStringLiteral("eye"), colour, 20, 1.0);
    EXPECT_EQ(halyxIconPixmap(QStringLiteral("eye"), colour, 20, 1.0).cacheKey(), first.cacheKey());
    EXPECT_NE(halyxIconPixmap(QStringLiteral("eye"), Qt::blue, 20, 1.0).cacheKey(), first.cacheKey());
    EXPECT_EQ(iconsInkOf(glyphIcon(QStringLiteral("eye"), Qt::blue, 20).pixmap(20, 20).toImage(), Qt::blue).wrongColour,
              0);
}

// An icon draws its doubled pixmap only once something asks above ratio 1, and whatever is
// asked of it, in whichever order, it gives what an icon holding both pixmaps from the start
// gives: the pixmaps of each size, mode and state, at ratio 1 and 2, painted, and its sizes.
TEST(HalyxIcons, AnIconGivesWhatOneWithBothRatiosGives) {
    const QColor colour(30, 160, 90);
    for (const char* name : {"settings", "assets/images/icon-death-star.svg"}) {
        SCOPED_TRACE(name);
        const QString icon = QString::fromLatin1(name);
        QIcon both;
        both.addPixmap(halyxIconPixmap(icon, colour, 20, 1.0));
        both.addPixmap(halyxIconPixmap(icon, colour, 20, 2.0));
        const auto painted = [](const QIcon& i, qreal ratio, QIcon::Mode mode) {
            QImage image(QSize(32, 32) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            i.paint(&painter, QRect(4, 4, 24, 24), Qt::AlignCenter, mode);
            return image;
        };
        const auto same = [](const QPixmap& a, const QPixmap& b) {
            return a.size() == b.size() && a.devicePixelRatio() == b.devicePixelRatio() && a.toImage() == b.toImage();
        };
        const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
        // Ratio 1 first, so the doubled pixmap is not yet drawn; then ratio 2 on that icon and on a new one.
        const QIcon lazy = halyxIcon(icon, colour, 20);
        EXPECT_FALSE(lazy.isNull());
        for (const int size : {12, 16, 20, 24, 40, 48}) {
            for (const QIcon::Mode mode : modes) {
                for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
                    SCOPED_TRACE(testing::Message() << size << " mode " << mode << " state " << state);
                    EXPECT_TRUE(same(lazy.pixmap(QSize(size, size), 1.0, mode, state),
                                     both.pixmap(QSize(size, size), 1.0, mode, state)));
                    EXPECT_EQ(lazy.actualSize(QSize(size, size), mode, state),
                              both.actualSize(QSize(size, size), mode, state));
                }
            }
        }
        for (const QIcon::Mode mode : modes) EXPECT_EQ(painted(lazy, 1.0, mode), painted(both, 1.0, mode));
        const QIcon fresh = halyxIcon(icon, colour, 20);
        for (const QIcon& asked : {lazy, fresh}) {
            for (const QIcon::Mode mode : modes) {
                EXPECT_TRUE(same(asked.pixmap(QSize(20, 20), 2.0, mode), both.pixmap(QSize(20, 20), 2.0, mode)));
                EXPECT_EQ(painted(asked, 2.0, mode), painted(both, 2.0, mode));
            }
        }
        EXPECT_EQ(halyxIcon(icon, colour, 20).availableSizes(), both.availableSizes());
        QIcon copy = halyxIcon(icon, colour, 20);
        copy.addPixmap(halyxIconPixmap(QStringLiteral("eye"), colour, 32, 1.0));
        EXPECT_EQ(copy.availableSizes().size(), both.availableSizes().size() + 1);
    }
}

// Keeps the worker that draws ahead busy until released, as a batch asked for before may.
class BusyPool {
public:
    BusyPool() {
        for (int i = 0; i < threads_; ++i) {
            halyxIconsAheadPool().start([this] {
                started_.release();
                gate_.acquire();
            });
        }
        started_.acquire(threads_);
    }
    ~BusyPool() { release(); }
    Q_DISABLE_COPY_MOVE(BusyPool)

    // Lets the pool go and waits until it has done all it was given meanwhile.
    void release() {
        if (std::exchange(released_, true)) return;
        gate_.release(threads_);
        halyxIconsAheadPool().waitForDone();
    }

private:
    const int threads_ = halyxIconsAheadPool().maxThreadCount();
    QSemaphore started_;
    QSemaphore gate_;
    bool released_ = false;
};

QImage drawnOnDemand(const HalyxIconRequest& request) {
    const std::optional<IconPicture> picture = findHalyxIcon(request.name);
    if (!picture) return {};
    return renderIconPicture(*picture, request.color, request.size, request.devicePixelRatio).toImage();
}

// What a worker draws ahead is what the UI thread draws on demand, pixel for pixel (glyphs of
// both fonts and our own drawings, at ratio 1 and 2), taken once and then kept in the cache.
TEST(HalyxIconsAhead, DrawnAheadAsOnDemand) {
    QPixmapCache::clear();
    const QColor colour(12, 200, 77, 204);
    const QList<HalyxIconRequest> requests = {
        {QStringLiteral("settings"), colour, 20, 1.0},
        {QStringLiteral("menu-open"), colour, 20, 2.0},
        {QStringLiteral("assets/images/icon-view-carousel.svg"), colour, 24, 1.0},
        {QStringLiteral("assets/images/icon-death-star.svg"), colour, 18, 2.0},
        {QStringLiteral("log"), Qt::white, 13, 1.0},
    };
    drawHalyxIconsAhead(requests);
    halyxIconsAheadPool().waitForDone();
    for (const HalyxIconRequest& request : requests) {
        SCOPED_TRACE(request.name.toStdString());
        EXPECT_TRUE(isHalyxIconDrawnAhead(request));
        const QPixmap ahead = halyxIconPixmap(request.name, request.color, request.size, request.devicePixelRatio);
        EXPECT_FALSE(isHalyxIconDrawnAhead(request));
        const QImage onDemand = drawnOnDemand(request);
        ASSERT_FALSE(onDemand.isNull());
        EXPECT_EQ(ahead.devicePixelRatio(), request.devicePixelRatio);
        EXPECT_EQ(ahead.toImage(), onDemand);
        EXPECT_EQ(halyxIconPixmap(request.name, request.color, request.size, request.devicePixelRatio).cacheKey(),
                  ahead.cacheKey());
    }
    // Asked again once drawn, nothing is drawn a second time.
    drawHalyxIconsAhead(requests);
    for (const HalyxIconRequest& request : requests) EXPECT_FALSE(isHalyxIconDrawnAhead(request));
}

// While the worker is busy with other work, an icon asked for before it came to it is drawn at
// once on the UI thread (not after the worker's queue), and the worker passes it by; one
// asked for in another colour (the theme changed meanwhile) comes in that colour, and what the
// worker draws later is still the icon it was asked for.
TEST(HalyxIconsAhead, AskedBeforeTheWorkerCameToIt) {
    QPixmapCache::clear();
    BusyPool busy;
    const QColor before(200, 30, 40);
    const QColor after(40, 30, 200);
    const HalyxIconRequest settings{QStringLiteral("settings"), before, 20, 1.0};
    const HalyxIconRequest eye{QStringLiteral("eye"), before, 20, 1.0};
    drawHalyxIconsAhead({settings, eye});
    EXPECT_FALSE(isHalyxIconDrawnAhead(settings));
    EXPECT_EQ(halyxIconPixmap(settings.name, before, 20, 1.0).toImage(), drawnOnDemand(settings));
    HalyxIconRequest recoloured = eye;
    recoloured.color = after;
    EXPECT_EQ(halyxIconPixmap(eye.name, after, 20, 1.0).toImage(), drawnOnDemand(recoloured));
    EXPECT_NE(drawnOnDemand(recoloured), drawnOnDemand(eye));
    busy.release();
    EXPECT_FALSE(isHalyxIconDrawnAhead(settings));
    EXPECT_TRUE(isHalyxIconDrawnAhead(eye));
    EXPECT_EQ(halyxIconPixmap(eye.name, before, 20, 1.0).toImage(), drawnOnDemand(eye));
}

// A picture of the caller's own drawn ahead is taken once; one asked for before the worker came
// to it is left to the caller, and the worker then passes it by without drawing it.
TEST(HalyxIconsAhead, APictureOfTheCallersOwn) {
    QImage red(3, 2, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    drawPictureAhead(QStringLiteral("test-red"), [red] { return red; });
    halyxIconsAheadPool().waitForDone();
    EXPECT_TRUE(isPictureDrawnAhead(QStringLiteral("test-red")));
    EXPECT_EQ(takePictureDrawnAhead(QStringLiteral("test-red")), red);
    EXPECT_FALSE(isPictureDrawnAhead(QStringLiteral("test-red")));
    EXPECT_EQ(takePictureDrawnAhead(QStringLiteral("test-red")), std::nullopt);

    BusyPool busy;
    std::atomic<int> drawn = 0;
    drawPictureAhead(QStringLiteral("test-late"), [&drawn, red] {
        ++drawn;
        return red;
    });
    EXPECT_EQ(takePictureDrawnAhead(QStringLiteral("test-late")), std::nullopt);
    busy.release();
    EXPECT_EQ(drawn, 0);
    EXPECT_FALSE(isPictureDrawnAhead(QStringLiteral("test-late")));
}

// A start remembers the icons it asked for, each once and in the order first asked (not a name
// that stands for nothing); the next start has them drawn ahead before anything asks, and its UI
// thread then draws none of them, each the same as drawn on the spot. A start in another theme
// draws its new colours itself and remembers those.
TEST(HalyxStartIcons, TheNextStartTakesEveryIconTheStartBeforeAskedFor) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cache/start-icons.txt"));
    const QColor colour(31, 132, 233, 250);
    const QList<HalyxIconRequest> asked = {
        {QStringLiteral("settings"), colour, 20, 1.0},
        {QStringLiteral("assets/images/icon-view-carousel.svg"), colour, 24, 1.0},
        {QStringLiteral("assets/images/icon-death-star.svg"), colour, 18, 2.0},
        {QStringLiteral("menu-open"), Qt::white, 13, 1.25},
    };
    const auto askEach = [&asked](const QColor& recolour = {}) {
        for (const HalyxIconRequest& request : asked) {
            const QColor drawnIn = recolour.isValid() ? recolour : request.color;
            (void)halyxIconPixmap(request.name, drawnIn, request.size, request.devicePixelRatio);
            (void)halyxIconPixmap(QStringLiteral("icons-test-no-such-start-icon"), drawnIn, 20, 1.0);
            (void)halyxIconPixmap(request.name, drawnIn, request.size, request.devicePixelRatio);
        }
    };

    QPixmapCache::clear();
    startRememberingHalyxIcons(path);
    const int drawnBefore = halyxIconsDrawnOnTheSpot();
    askEach();
    EXPECT_EQ(halyxIconsDrawnOnTheSpot() - drawnBefore, asked.size());
    finishRememberingHalyxIcons().waitForFinished();
    EXPECT_EQ(readRememberedHalyxIcons(path), asked);

    QPixmapCache::clear();
    startRememberingHalyxIcons(path);
    halyxIconsAheadPool().waitForDone();
    for (const HalyxIconRequest& request : asked)
        EXPECT_TRUE(isHalyxIconDrawnAhead(request)) << request.name.toStdString();
    const int drawnOnTheNextStart = halyxIconsDrawnOnTheSpot();
    for (const HalyxIconRequest& request : asked) {
        SCOPED_TRACE(request.name.toStdString());
        const QPixmap taken = halyxIconPixmap(request.name, request.color, request.size, request.devicePixelRatio);
        EXPECT_EQ(taken.devicePixelRatio(), request.devicePixelRatio);
        EXPECT_EQ(taken.toImage(), drawnOnDemand(request));
    }
    EXPECT_EQ(halyxIconsDrawnOnTheSpot(), drawnOnTheNextStart);
    // Asked as remembered: the file is not written again.
    ASSERT_TRUE(QFile::remove(path));
    finishRememberingHalyxIcons().waitForFinished();
    EXPECT_FALSE(QFile::exists(path));

    const QColor themeChanged(240, 80, 10);
    QPixmapCache::clear();
    startRememberingHalyxIcons(path);
    halyxIconsAheadPool().waitForDone();
    const int drawnInTheNewTheme = halyxIconsDrawnOnTheSpot();
    askEach(themeChanged);
    EXPECT_EQ(halyxIconsDrawnOnTheSpot() - drawnInTheNewTheme, asked.size());
    HalyxIconRequest recoloured = asked.first();
    recoloured.color = themeChanged;
    EXPECT_EQ(halyxIconPixmap(recoloured.name, themeChanged, recoloured.size, 1.0).toImage(),
              drawnOnDemand(recoloured));
    finishRememberingHalyxIcons().waitForFinished();
    const QList<HalyxIconRequest> remembered = readRememberedHalyxIcons(path);
    ASSERT_EQ(remembered.size(), asked.size());
    for (const HalyxIconRequest& request : remembered) EXPECT_EQ(request.color, themeChanged);
}

// The start's thread waits for the list of the icons the start before asked for as it first
// looks for one, but never for the worker that draws them, which may be busy (making its faces)
// for a while yet: an icon asked for meanwhile is drawn on the spot, the others ahead as listed.
TEST(HalyxStartIcons, TheListIsReadWhileTheWorkerThatDrawsIsBusy) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("start-icons.txt"));
    QList<HalyxIconRequest> asked;
    QByteArray remembered = "halyx-start-icons 1\n";
    for (const char* name : {"settings", "eye", "menu-open"}) {
        asked.append({QLatin1String(name), QColor(90, 12, 180), 20, 1.0});
        remembered += QByteArray(name) + "\t#ff5a0cb4\t20\t1\n";
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(remembered), remembered.size());
    }
    ASSERT_EQ(readRememberedHalyxIcons(path), asked);

    // The worker is held until the first icon has been taken, or (the fault) a minute has passed.
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool heldTooLong = false;
    const int threads = halyxIconsAheadPool().maxThreadCount();
    QSemaphore started;
    for (int i = 0; i < threads; ++i) {
        halyxIconsAheadPool().start([&] {
            started.release();
            std::unique_lock held(lock);
            changed.wait(held, [&] { return released; });
        });
    }
    started.acquire(threads);
    std::thread deadline([&] {
        std::unique_lock held(lock);
        if (!changed.wait_for(held, std::chrono::minutes(1), [&] { return released; })) {
            heldTooLong = true;
            released = true;
            changed.notify_all();
        }
    });

    QPixmapCache::clear();
    startRememberingHalyxIcons(path);
    const int drawnBefore = halyxIconsDrawnOnTheSpot();
    const HalyxIconRequest& first = asked.first();
    const QPixmap taken = halyxIconPixmap(first.name, first.color, first.size, first.devicePixelRatio);
    {
        const std::lock_guard held(lock);
        EXPECT_FALSE(heldTooLong);
        released = true;
    }
    changed.notify_all();
    deadline.join();
    EXPECT_EQ(halyxIconsDrawnOnTheSpot() - drawnBefore, 1);
    EXPECT_EQ(taken.toImage(), drawnOnDemand(first));
    halyxIconsAheadPool().waitForDone();
    for (const HalyxIconRequest& request : asked.mid(1))
        EXPECT_TRUE(isHalyxIconDrawnAhead(request)) << request.name.toStdString();
    finishRememberingHalyxIcons().waitForFinished();
}

// The file is ours, but read as any outside input: one that is too large, not of our making, or
// names anything but an icon of our tables (a path, a resource) or an icon no start draws is
// ignored whole, said once in the log, and draws nothing ahead.
TEST_F(IconsLogTest, AStartIconsFileNotOfOurMakingIsIgnored) {
    const QByteArray header = "halyx-start-icons 1\n";
    const QByteArray good = "eye\t#ff102030\t20\t1\n";
    const QByteArray many = [&] {
        QByteArray lines = header;
        for (int i = 0; i < 600; ++i) lines += "eye\t#ff" + QByteArray::number(0x100000 + i, 16) + "\t20\t1\n";
        return lines;
    }();
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"no header", good},
        {"another header", "halyx-start-icons 2\n" + good},
        {"a path as the name", header + good + "/etc/passwd\t#ff102030\t20\t1\n"},
        {"a resource as the name", header + good + ":/icons/castigator.svg\t#ff102030\t20\t1\n"},
        {"an unknown name", header + good + "icons-test-nothing\t#ff102030\t20\t1\n"},
        {"a colour without alpha", header + good + "eye\t#102030\t20\t1\n"},
        {"a colour by name", header + good + "eye\tred\t20\t1\n"},
        {"no size", header + good + "eye\t#ff102030\t0\t1\n"},
        {"a huge icon", header + good + "eye\t#ff102030\t100000\t1\n"},
        {"a ratio of nothing", header + good + "eye\t#ff102030\t20\tnan\n"},
        {"a huge ratio", header + good + "eye\t#ff102030\t20\t64\n"},
        {"a field short", header + good + "eye\t#ff102030\t20\n"},
        {"a field more", header + good + "eye\t#ff102030\t20\t1\tx\n"},
        {"too many icons", many},
        {"too large", header + QByteArray(70 * 1024, '\n') + good},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("start-icons.txt"));
    const auto write = [&path](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    };
    write(header + good);
    ASSERT_EQ(readRememberedHalyxIcons(path).size(), 1);
    const HalyxIconRequest eye{QStringLiteral("eye"), QColor::fromRgba(0xff102030), 20, 1.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        logger->entries.clear();
        EXPECT_TRUE(readRememberedHalyxIcons(path).isEmpty());
        EXPECT_EQ(logger->warningsMentioning(path), 1);
        logger->entries.clear();
        QPixmapCache::clear();
        startRememberingHalyxIcons(path);
        halyxIconsAheadPool().waitForDone();
        EXPECT_FALSE(isHalyxIconDrawnAhead(eye));
        finishRememberingHalyxIcons().waitForFinished();
        EXPECT_EQ(logger->warningsMentioning(path), 1);
    }
    ASSERT_TRUE(QFile::remove(path));
    logger->entries.clear();
    EXPECT_TRUE(readRememberedHalyxIcons(path).isEmpty());
    EXPECT_TRUE(logger->entries.empty());
}

TEST_F(IconsLogTest, UnknownNameIsReportedOnceAndDrawsNothing) {
    const QString name = QStringLiteral("icons-test-no-such-icon");
    EXPECT_EQ(findHalyxIcon(name), std::nullopt);
    EXPECT_TRUE(glyphIcon(name, Qt::white, 20).isNull());
    EXPECT_TRUE(halyxIconPixmap(name, Qt::white, 20, 1.0).isNull());
    EXPECT_EQ(logger->warningsMentioning(name), 1);
}

// A name asked for ahead that stands for nothing is reported once, when the UI thread asks for it.
TEST_F(IconsLogTest, AnUnknownNameDrawnAheadIsReportedOnceWhenAskedFor) {
    const HalyxIconRequest unknown{QStringLiteral("icons-test-no-such-icon-ahead"), Qt::white, 20, 1.0};
    drawHalyxIconsAhead({unknown});
    halyxIconsAheadPool().waitForDone();
    EXPECT_FALSE(isHalyxIconDrawnAhead(unknown));
    EXPECT_EQ(logger->warningsMentioning(unknown.name), 0);
    EXPECT_TRUE(halyxIconPixmap(unknown.name, Qt::white, 20, 1.0).isNull());
    EXPECT_TRUE(halyxIconPixmap(unknown.name, Qt::white, 20, 1.0).isNull());
    EXPECT_EQ(logger->warningsMentioning(unknown.name), 1);
}

TEST_F(IconsLogTest, MissingFontOrTableIsLoggedAndLeavesNoGlyphs) {
    const IconFontFace noFont({QStringLiteral("/nonexistent/icons.ttf"), QStringLiteral("/nonexistent/icons.scss"),
                               QStringLiteral("fonts-example")});
    EXPECT_FALSE(noFont.isAvailable());
    EXPECT_EQ(noFont.codePoint(QStringLiteral("settings")), std::nullopt);
    EXPECT_EQ(logger->warningsMentioning(QStringLiteral("/nonexistent/icons.ttf (Debian package fonts-example)")), 1);

    IconFontFiles noTable = debianIconFontFiles(IconFont::material);
    noTable.namesPath = QStringLiteral("/nonexistent/names.scss");
    const IconFontFace fontOnly(noTable);
    EXPECT_TRUE(fontOnly.isAvailable());
    EXPECT_EQ(fontOnly.codePoint(QStringLiteral("settings")), std::nullopt);
    EXPECT_EQ(logger->warningsMentioning(QStringLiteral("/nonexistent/names.scss")), 1);
}

}  // namespace
