/*
 * Fills a scrolling list with one widget per audit row and refills it when the audit log or the
 * mod variants change. The constructor builds the fixed frame, a heading over a scroll area, and
 * registers rebuild with both providers instead of calling it directly. rebuild hands the two
 * current values to buildAuditRows and turns the result into widgets through buildRow. Row widgets
 * keep no link to their entries, so a change reaches the screen only through a refill.
 */
#include "mod_manager/ui/audit_page.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/audit_rows.h"
#include "mod_manager/audit_log.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/layout/clear_layout.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One line of text cut with an ellipsis to the width it gets.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {
        // Ignoring the width hint keeps a long title from widening the row; the label takes
        // whatever the layout leaves it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }

protected:
    // Replaces QLabel's own drawing. text() keeps the full title and the cut is worked out from
    // the current width at each paint, so a resize needs no extra handling.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// Drawn from the icon source: text glyphs show as empty boxes where no font has them.
QString actionIconName(ModAction action) {
    switch (action) {
    case ModAction::enable: return QStringLiteral("check");
    case ModAction::disable: return QStringLiteral("close");
    case ModAction::delete_: return QStringLiteral("assets/images/icon-trash.svg");
    }
    // A value outside the cases gives an empty icon name.
    return {};
}

constexpr int actionIconSize = 18;


QWidget* buildRow(const AuditRow& row) {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("auditRow"));
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(8, 6, 8, 6);

    auto* action = new QLabel;
    action->setObjectName(QStringLiteral("auditAction"));
    action->setProperty("iconName", actionIconName(row.entry.action));
    action->setFixedSize(actionIconSize, actionIconSize);
    // The text colour is baked into the pixmap, so it is drawn inside the palette callback, which
    // reads the icon name back from the property set above.
    followAppPalette(action, [action] {
        action->setPixmap(halyxIconPixmap(action->property("iconName").toString(),
                                          action->palette().color(QPalette::WindowText), actionIconSize,
                                          action->devicePixelRatioF()));
    });
    layout->addWidget(action, 0, Qt::AlignTop);

    if (row.iconPath) {
        const QPixmap icon(*row.iconPath);
        // A path that does not load as a picture leaves the row without an image and without a
        // gap.
        if (!icon.isNull()) {
            auto* image = new QLabel;
            image->setObjectName(QStringLiteral("auditModIcon"));
            image->setFixedSize(24, 24);
            // Covers the square: the shorter side fits, the longer one is cut in the middle.
            const QPixmap scaled = icon.width() < icon.height() ? icon.scaledToWidth(24, Qt::SmoothTransformation)
                                                                : icon.scaledToHeight(24, Qt::SmoothTransformation);
            // A 48 by 96 icon becomes 24 by 48 and is cut from y 12; a 96 by 48 one becomes 48 by
            // 24 and is cut from x 12.
            image->setPixmap(scaled.copy((scaled.width() - 24) / 2, (scaled.height() - 24) / 2, 24, 24));
            layout->addWidget(image, 0, Qt::AlignTop);
        }
    }

    auto* texts = new QVBoxLayout;
    auto* title = new ElidedLabel(row.title);
    title->setObjectName(QStringLiteral("auditTitle"));
    texts->addWidget(title);
    auto* details = new QLabel(row.details);
    // Keeps QLabel from reading markup in the details as rich text.
    details->setTextFormat(Qt::PlainText);
    details->setObjectName(QStringLiteral("auditDetails"));
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->setWordWrap(true);
    details->setFont(scaledFont(details->font(), 0.85));
    // Fading the whole label avoids fixing a second text colour, so the details still follow the
    // palette.
    auto* faded = new QGraphicsOpacityEffect(details);
    faded->setOpacity(0.6);
    details->setGraphicsEffect(faded);
    texts->addWidget(details);
    // The stretch gives the texts all the width the icons leave, which is the width the title is
    // cut to.
    layout->addLayout(texts, 1);
    return widget;
}

}  // namespace

AuditPage::AuditPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(appText("modManager.audit.title"_msg));
    heading->setObjectName(QStringLiteral("auditHeading"));
    QFont bold = scaledFont(heading->font(), 1.2);
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto* scroll = new QScrollArea;
    // The list follows the viewport's width, so titles are cut and details wrap to the visible
    // area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    container_.listen(
        modAudit, this, [this](const AsyncValue<QList<AuditEntry>>&) { rebuild(); }, true);
    // Rows are built from the variants as well as the log, so a change in either must refill the
    // list.
    container_.listen(
        ModState::modVariants, this, [this](const AsyncValue<QList<ModVariant>>&) { rebuild(); }, true);
}

// The old rows must go first, since everything below appends to the same layout.
void AuditPage::rebuild() {
    clearLayout(rows_);
    const AsyncValue<QList<AuditEntry>>& log = container_.read(modAudit);
    const AsyncValue<QList<ModVariant>>& variants = container_.read(ModState::modVariants);
    // A provider without a value yet counts as an empty list, so the page can be built before both
    // have loaded.
    const QList<AuditRow> rows = buildAuditRows(log.hasValue() ? *log.valueOrNull() : QList<AuditEntry>(),
                                                variants.hasValue() ? *variants.valueOrNull() : QList<ModVariant>());
    for (const AuditRow& row : rows) {
        rows_->addWidget(buildRow(row));
        if (row.endsGroup) {
            auto* line = new QFrame;
            line->setObjectName(QStringLiteral("auditGroupSeparator"));
            line->setFixedHeight(2);
            line->setStyleSheet(QStringLiteral("background-color: black;"));
            rows_->addWidget(line);
        }
    }
    // Takes up the spare height so that a few rows stay at the top instead of spreading out.
    rows_->addStretch(1);
}

#include "moc_audit_page.cpp"
