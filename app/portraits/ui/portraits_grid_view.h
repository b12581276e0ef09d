#pragma once

// The portraits in a grid of square cards, each with a tooltip of its details and a context
// menu; the pool's cards can be dragged, the originals' cards take dropped portraits. A card
// of a replaced portrait shows the replacement in front of the blurred original and a button
// to revert. Thumbnails are decoded at the card's width off the UI thread, through the shared
// portrait thumbnails, only when a card is painted. A card scrolled far away is rebound to
// another portrait rather than deleted.

#include "portraits/portrait_metadata.h"
#include "portraits/portraits_page_controller.h"

#include <QHash>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AdaptiveGridView;
class ProviderContainer;
class QMimeData;
class QToolButton;

using PortraitCallback = std::function<void(const Portrait&)>;
// The card's own portrait and the one dropped on it.
using PortraitDropCallback = std::function<void(const Portrait& original, const Portrait& dropped)>;

// What a dragged card carries: the portrait's hash and full path. A drop resolves them among
// the loaded portraits, so data from elsewhere names nothing it can change.
inline constexpr const char* portraitMimeType = "application/x-halyx-portrait";
QMimeData* portraitMimeData(const Portrait& portrait);
struct DroppedPortraitRef {
    QString hash;
    QString imageFile;
};
std::optional<DroppedPortraitRef> droppedPortraitRef(const QMimeData* data);

// The size line's text: "unknown" below 1 byte, otherwise the size in KB.
QString portraitSizeText(qint64 bytes);
// The metadata worth showing: one that names a faction or a character; none otherwise.
std::optional<PortraitMetadata> knownPortraitMetadata(const PortraitMetadataMap& metadata, const Portrait& portrait);
// "Gargoyle" for the gargoyle, else the gender's name in the active language.
QString portraitGenderLabel(const PortraitMetadata& metadata);

// The theme's colours a card paints with.
struct PortraitCardColors {
    QColor outline;
    QColor placeholderIcon;
};

class PortraitImageWidget final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        Portrait portrait;
        // The replacement's full path; none when not replaced.
        std::optional<QString> replacementPath;
        bool hasReplacement = false;
        PortraitCallback onSelectedPortraitToReplace;
        // Reverting a stacked card.
        PortraitCallback onRevert;
        bool isDraggable = false;
        bool showPickReplacementButton = false;
        std::optional<PortraitMetadata> metadata;
        double portraitSize = 128;
        PortraitCardColors colors{QColor(0x80, 0x80, 0x80), QColor(0x90, 0x90, 0x90)};
        // Given: the card takes dropped portraits.
        std::function<void(const DroppedPortraitRef&)> onDrop;
        // Gives the card its tooltip and context menu when the pointer first comes over it: a
        // grid of thousands of cards makes them only for the cards the user reaches. They look
        // the card's portrait up by `index` when they open, so they follow a rebound card.
        std::function<void(PortraitImageWidget*)> onFirstHover;
        // The card's place in its grid's list.
        int index = -1;
    };

    explicit PortraitImageWidget(Options options, QWidget* parent = nullptr);
    ~PortraitImageWidget() override;
    Q_DISABLE_COPY_MOVE(PortraitImageWidget)

    // Shows another portrait in this card, as a card built with these options would.
    void rebind(Options options);
    int index() const { return options_.index; }
    const Portrait& portrait() const { return options_.portrait; }
    bool hasReplacement() const { return options_.hasReplacement; }
    bool isHovering() const { return isHovering_; }
    bool isDropHighlighted() const { return dropHovering_; }
    // The file drawn in front: the original when hovered, otherwise the replacement.
    QString frontImageFile() const;
    // The pick button (made on the first hover), null before or when the card has none.
    QToolButton* pickButton() const { return pick_; }
    QToolButton* revertButton() const { return revert_; }
    // Whether the last paint drew decoded pictures for every image the card shows.
    bool paintedImages() const { return paintedImages_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The decoded thumbnail of the file, or none while it decodes (a repaint follows) or when
    // it cannot be read (`unreadable`).
    std::optional<QImage> thumbnail(const QString& file, bool& unreadable);
    void drawPicture(QPainter& painter, const QRectF& box, const QString& file, bool blurred, bool& allDrawn);
    void setHovering(bool hovering);
    void attachHoverParts();
    void applyOptions();
    void startDrag();

    Options options_;
    int decodeWidth_ = 128;
    bool isHovering_ = false;
    bool dropHovering_ = false;
    bool paintedImages_ = false;
    QPoint pressPosition_;
    bool pressed_ = false;
    QToolButton* pick_ = nullptr;
    QToolButton* revert_ = nullptr;
    // The blurred back picture of a stacked card, made once from its thumbnail.
    QImage blurred_;
    bool blurredForHover_ = false;
    // A picture as the card last drew it, cut to its rounded corners.
    struct Drawn {
        QString file;
        QSize size;
        qreal ratio = 0;
        QPixmap pixmap;
    };
    Drawn drawnFront_;
    Drawn drawnBack_;
    bool hoverPartsAttached_ = false;
};

class PortraitsGridView final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        // The images shown, as places in `allImages`.
        QList<qsizetype> shown;
        QList<PortraitEntry> allImages;
        // By an original's hash; an empty map never shows a card as replaced.
        QHash<QString, Portrait> replacements;
        PortraitMetadataMap metadata;
        double portraitSize = 128;
        bool isDraggable = false;
        PortraitDropCallback onAcceptDrop;
        PortraitCallback onSelectedPortraitToReplace;
        bool showPickReplacementButton = false;
    };

    explicit PortraitsGridView(ProviderContainer& container, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PortraitsGridView)

    void setInputs(Inputs inputs);
    int cardCount() const { return int(inputs_.shown.size()); }
    // The card of the image at `index` of the shown list; null while it is not built (only the
    // cards near the visible part are).
    PortraitImageWidget* card(int index) const;
    // The card, built now wherever it lies.
    PortraitImageWidget* ensureCard(int index);
    // The first image whose relative path is `relativePath`, or -1.
    int indexOf(const QString& relativePath) const;
    AdaptiveGridView* grid() const { return grid_; }

    // The tooltip's content and the context menu of the image at `index`, as the card shows them.
    QWidget* buildTooltip(int index) const;
    QStringList menuLabels(int index) const;

private:
    QWidget* buildCell(int index);
    PortraitImageWidget::Options cellOptions(int index);
    struct CellFacts;
    CellFacts factsFor(int index) const;

    ProviderContainer& container_;
    Inputs inputs_;
    // Every image by its full path, built once per set of inputs.
    QHash<QString, qsizetype> byPath_;
    PortraitCardColors colors_;
    AdaptiveGridView* grid_ = nullptr;
    int gridEdge_ = 0;
};
