/*
 * Builds the toolbar heading in two steps, wrapping the finished total heading in a second text
 * when counts differ.
 */
#include "l10n/viewer_heading.h"

QString viewerHeadingText(const AppLocalizations& texts, const QString& title, int totalCount, int shownCount) {
    const QString heading = texts.text("viewer.heading"_msg).arg(QString::number(totalCount), title);
    if (shownCount == totalCount) return heading;
    return texts.text("viewer.headingWithShown"_msg).arg(heading, QString::number(shownCount));
}
