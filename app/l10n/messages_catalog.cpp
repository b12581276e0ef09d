// Texts of the mod catalog's download choices and their confirmation.

#include "l10n/message_catalogue.h"

namespace {

// "catalog" is only the area's name, kept for reporting duplicates; it is not put in front of the
// ids, so each row spells out its full id. The quotation marks around the name in
// catalog.confirmDownload.text belong to the text and differ by language, so the name is passed
// without any.
const MessageTable catalogMessages(
    "catalog", {
                   {"catalog.candidate.installWithHalyx", u"Install with Halyx", u"用 Halyx 安装"},
                   {"catalog.candidate.mirror", u"Mirror", u"镜像"},
                   {"catalog.candidate.download", u"Download", u"下载"},
                   {"catalog.candidate.directDownload", u"Direct download", u"直接下载"},
                   {"catalog.candidate.website", u"Website", u"网站"},
                   {"catalog.candidate.versionChecker", u"Version checker", u"版本检查器"},
                   {"catalog.candidate.versionCheckerWith", u"Version checker (%1)", u"版本检查器（%1）"},
                   {"catalog.preparingInstall", u"Preparing to install %1…", u"正在准备安装 %1……"},
                   {"catalog.confirmDownload.text", u"Do you want to download '%1'?", u"要下载“%1”吗？"},
                   {"catalog.confirmDownload.cancel", u"Cancel", u"取消"},
                   {"catalog.confirmDownload.download", u"Download", u"下载"},
               });

}  // namespace
