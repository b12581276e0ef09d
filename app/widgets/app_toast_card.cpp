/*
 * Builds a toast's frame as a row of icon, text column and close button, and returns the column so
 * that the caller can add its own content under the title.
 */
#include "widgets/app_toast_card.h"

#include "widgets/app_icon.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

QVBoxLayout* layOutAppToastCard(QFrame* toast, ProviderContainer& container, const QString& title) {
    toast->setFrameShape(QFrame::StyledPanel);
    toast->setAutoFillBackground(true);
    // Installs itself on the toast, which must not have a layout yet; widgets added below become
    // the toast's children.
    auto* content = new QHBoxLayout(toast);
    content->setContentsMargins(12, 12, 8, 12);
    content->setSpacing(12);
    content->addWidget(new HalyxAppIcon(container, 48, 48), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title);
        heading->setObjectName(QStringLiteral("title"));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        column->addWidget(heading);
    }
    // The stretch gives the column all spare width, which keeps the close button at the right
    // edge.
    content->addLayout(column, 1);

    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoRaise(true);
    // The colour is read once, here.
    close->setIcon(halyxIcon(QStringLiteral("close"), controlThemeData(toast).iconColor, 16));
    close->setToolTip(appText("activityPanel.close"_msg));
    QObject::connect(close, &QToolButton::clicked, toast, &QWidget::close);
    content->addWidget(close, 0, Qt::AlignTop);
    return column;
}
