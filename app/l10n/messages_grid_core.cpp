// Texts of the data grid's engine: the default pinned group and the drag badge.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable gridCoreMessages("gridCore", {
    {"gridCore.pinned", u"Pinned", u"已置顶"},
    {"gridCore.dragItems", u"%1 items", u"%1 项"},
});

}  // namespace
