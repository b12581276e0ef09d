// Texts of the mod sources dialog.

#include "l10n/message_catalogue.h"

namespace {

// Supplies the labels, section headings and empty-value texts from which a dialog can be put
// together, as rows of key, English and Chinese. Only the title has a placeholder; the field
// labels are bare prefixes, so a value has to be joined on after them. That is why the English
// labels end in a colon and a space, which must survive editing, while the Chinese ones end in a
// full-width colon that brings its own spacing. Rows under modRecords.field stand among those of
// several sections, so such a key does not tell its section. The sections that can be empty have
// their own "none" text.
const MessageTable modRecordsMessages("modRecords", {
    {"modRecords.dialog.title", u"Mod Sources: %1", u"模组来源：%1"},
    {"modRecords.dialog.noRecord",
     u"No source record exists for this mod yet.\nRecords are created automatically when Halyx processes installed mods.",
     u"此模组尚无来源记录。\nHalyx 处理已安装的模组时会自动创建记录。"},
    {"modRecords.dialog.cancel", u"Cancel", u"取消"},
    {"modRecords.dialog.save", u"Save", u"保存"},
    {"modRecords.identity.title", u"Identity", u"基本信息"},
    {"modRecords.identity.recordKey", u"Record Key: ", u"记录键："},
    {"modRecords.identity.modId", u"Mod ID: ", u"模组 ID："},
    {"modRecords.identity.names", u"Names: ", u"名称："},
    {"modRecords.identity.authors", u"Authors: ", u"作者："},
    {"modRecords.identity.firstSeen", u"First Seen: ", u"首次发现："},
    {"modRecords.value.none", u"(none)", u"（无）"},
    {"modRecords.value.unknown", u"(unknown)", u"（未知）"},
    {"modRecords.value.lastSeen", u"Last Seen: ", u"最近发现："},
    {"modRecords.installed.title", u"Installed", u"已安装"},
    {"modRecords.installed.name", u"Name: ", u"名称："},
    {"modRecords.installed.author", u"Author: ", u"作者："},
    {"modRecords.installed.path", u"Path: ", u"路径："},
    {"modRecords.installed.version", u"Version: ", u"版本："},
    {"modRecords.installed.none", u"(not installed)", u"（未安装）"},
    {"modRecords.versionChecker.title", u"Version Checker", u"版本检查器"},
    {"modRecords.versionChecker.none", u"(no version checker data)", u"（无版本检查器数据）"},
    {"modRecords.field.forumThreadId", u"Forum Thread ID: ", u"论坛帖子 ID："},
    {"modRecords.field.nexusModsId", u"Nexus Mods ID: ", u"Nexus Mods ID："},
    {"modRecords.field.directDownloadUrl", u"Direct Download URL: ", u"直接下载地址："},
    {"modRecords.field.changelogUrl", u"Changelog URL: ", u"更新日志地址："},
    {"modRecords.field.masterVersionFileUrl", u"Master Version File URL: ", u"主版本文件地址："},
    {"modRecords.catalog.title", u"Catalog", u"模组库"},
    {"modRecords.catalog.none", u"(not found in catalog)", u"（模组库未收录）"},
    {"modRecords.catalog.name", u"Catalog Name: ", u"模组库中的名称："},
    {"modRecords.field.forumUrl", u"Forum URL: ", u"论坛地址："},
    {"modRecords.field.nexusUrl", u"Nexus URL: ", u"Nexus 地址："},
    {"modRecords.field.discordUrl", u"Discord URL: ", u"Discord 地址："},
    {"modRecords.field.downloadPageUrl", u"Download Page URL: ", u"下载页面地址："},
    {"modRecords.catalog.categories", u"Categories: ", u"分类："},
    {"modRecords.downloadHistory.title", u"Download History", u"下载记录"},
    {"modRecords.downloadHistory.none", u"(no downloads recorded)", u"（无下载记录）"},
    {"modRecords.field.downloadedFrom", u"Downloaded From: ", u"下载来源："},
    {"modRecords.downloadHistory.downloadedAt", u"Downloaded At: ", u"下载时间："},
});

}  // namespace
