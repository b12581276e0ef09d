/*
 * Tests a name against one fixed list of endings by suffix alone, so "mod.tar.gz" passes through
 * its ".gz" and the file's content plays no part.
 */
#include "compression/archive_file_names.h"

const QStringList& archiveFileEndings() {
    static const QStringList endings{QStringLiteral(".zip"), QStringLiteral(".7z"), QStringLiteral(".rar"),
                                     QStringLiteral(".tar"), QStringLiteral(".gz"), QStringLiteral(".bz2")};
    return endings;
}

bool hasArchiveFileEnding(const QString& name) {
    for (const QString& ending : archiveFileEndings()) {
        if (name.endsWith(ending, Qt::CaseInsensitive)) return true;
    }
    return false;
}
