// Texts of the shared editing and layout views and of the viewer pages' toolbar.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable layoutMessages("layout", {
    {"layout.inlineEdit.empty", u"(empty)", u"（空）"},
    {"layout.inlineEdit.edit", u"Edit", u"编辑"},
    {"layout.inlineEdit.confirm", u"Confirm", u"确认"},
    {"layout.inlineEdit.cancel", u"Cancel", u"取消"},
    {"layout.pager.previous", u"Previous (Left arrow)", u"上一个（左方向键）"},
    {"layout.pager.next", u"Next (Right arrow)", u"下一个（右方向键）"},
    {"layout.viewer.refresh", u"Refresh", u"刷新"},
    {"layout.viewer.compareMode", u"Compare Mode", u"对比模式"},
    {"layout.viewer.compareModeTooltip", u"Split to show two displays that can be scrolled independently.",
     u"分屏显示两个可分别滚动的视图。"},
});

}  // namespace
