// Texts the viewer pages (hull mods, weapons, ships) share: their overflow menu and row menu.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable viewerPagesMessages("viewerPages",
                                       {
                                           {"viewerPages.exportCsv", u"Export to CSV", u"导出为 CSV"},
                                           {"viewerPages.stretchIcons", u"Stretch icons to fit", u"拉伸图标以适应大小"},
                                           {"viewerPages.copyId", u"Copy ID", u"复制 ID"},
                                           {"viewerPages.openModFolder", u"Open Mod Folder", u"打开模组文件夹"},
                                           {"viewerPages.close", u"Close", u"关闭"},
                                           {"viewerPages.vanilla", u"Vanilla", u"原版"},
                                       });

}  // namespace
