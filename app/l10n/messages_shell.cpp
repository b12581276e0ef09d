// Texts of the shell's sidebar.

#include "l10n/message_catalogue.h"

namespace {

// Pairs English and Chinese texts for the two directions of the sidebar toggle and for showing and
// leaving rearrange mode.
const MessageTable shellMessages("shell", {
    {"shell.sidebar.expand", u"Expand sidebar", u"展开侧边栏"},
    {"shell.sidebar.collapse", u"Collapse sidebar", u"收起侧边栏"},
    {"shell.sidebar.exitRearrangeMode", u"Exit rearrange mode", u"退出排序模式"},
    {"shell.sidebar.rearrangeModeOn", u"Tab rearrange mode is on", u"标签排序模式已开启"},
});

}  // namespace
