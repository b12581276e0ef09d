#include "mod_manager/ui/audit_page.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/audit_rows.h"
#include "mod_manager/audit_log.h"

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
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QString actionGlyph(ModAction action) {
    switch (action) {
    case ModAction::enable: return QStringLiteral("\u2714");   // check mark
    case ModAction::disable: return QStringLiteral("\u2716");  // cross
    case ModAction::delete_: return QStringLiteral("\u267B");  // recycling: removed mods go to the trash
    }
    return {};
}

QWidget* buildRow(const AuditRow& row) {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("auditRow"));
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(8, 6, 8, 6);

    auto* action = new QLabel(actionGlyph(row.entry.action));
    action->setObjectName(QStringLiteral("auditAction"));
    layout->addWidget(action, 0, Qt::AlignTop);

    if (row.iconPath) {
        const QPixmap icon(*row.iconPath);
        if (!icon.isNull()) {
            auto* image = new QLabel;
            image->setObjectName(QStringLiteral("auditModIcon"));
            image->setFixedSize(24, 24);
            // Covers the square: the shorter side fits, the longer one is cut in the middle.
            const QPixmap scaled = icon.width() < icon.height() ? icon.scaledToWidth(24, Qt::SmoothTransformation)
                                                                : icon.scaledToHeight(24, Qt::SmoothTransformation);
            image->setPixmap(scaled.copy((scaled.width() - 24) / 2, (scaled.height() - 24) / 2, 24, 24));
            layout->addWidget(image, 0, Qt::AlignTop);
        }
    }

    auto* texts = new QVBoxLayout;
    auto* title = new ElidedLabel(row.title);
    title->setObjectName(QStringLiteral("auditTitle"));
    texts->addWidget(title);
    auto* details = new QLabel(row.details);
    details->setObjectName(QStringLiteral("auditDetails"));
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->setWordWrap(true);
    QFont small = details->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    details->setFont(small);
    auto* faded = new QGraphicsOpacityEffect(details);
    faded->setOpacity(0.6);
    details->setGraphicsEffect(faded);
    texts->addWidget(details);
    layout->addLayout(texts, 1);
    return widget;
}

}  // namespace

AuditPage::AuditPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(appText("modManager.audit.title"_msg));
    heading->setObjectName(QStringLiteral("auditHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    container_.listen(modAudit, this, [this](const auto&) { rebuild(); }, true);
    container_.listen(ModState::modVariants, this, [this](const auto&) { rebuild(); }, true);
}

void AuditPage::rebuild() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const AsyncValue<QList<AuditEntry>>& log = container_.read(modAudit);
    const AsyncValue<QList<ModVariant>>& variants = container_.read(ModState::modVariants);
    const QList<AuditRow> rows =
        buildAuditRows(log.hasValue() ? *log.valueOrNull() : QList<AuditEntry>(),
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
    rows_->addStretch(1);
}
