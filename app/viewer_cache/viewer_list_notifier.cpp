/*
 * Joins the source keys in list order, so reordering sources changes the key.
 */
#include "viewer_cache/viewer_list_notifier.h"

QString viewerSourcesKey(const QList<MergeSource>& sources) {
    QStringList ids;
    ids.reserve(sources.size());
    for (const MergeSource& source : sources) ids.append(source.key);
    return ids.join(QLatin1Char('\n'));
}
