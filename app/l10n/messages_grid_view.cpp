// Texts of the data grid's own view and of its demo page in the widget gallery.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable gridViewMessages("grid_view", {
    // Shown in place of a row or header that could not be built.
    {"gridView.incoherentScreaming", u"Incoherent screaming", u"语无伦次的尖叫"},
});

}  // namespace
