// Texts of the dashboard's mod list that the update section's header and the list's states
// put together around the muted bell.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable dashboardListMessages("dashboardList", {
    {"dashboardList.updatesOpen", u"UPDATES (%1", u"更新（%1"},
    {"dashboardList.plusMuted", u" + %1 ", u" + %1 "},
    {"dashboardList.openPlusMuted", u" (+ %1 ", u"（+ %1 "},
    {"dashboardList.close", u")", u"）"},
    {"dashboardList.error", u"Error: %1", u"错误：%1"},
});

}  // namespace
