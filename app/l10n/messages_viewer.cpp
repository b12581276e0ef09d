// Texts of the viewer pages' shared toolbar.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable viewerMessages("viewer", {
    // The item count and the page's noun ("1204 Ships"); Chinese puts the noun first.
    {"viewer.heading", u"%1 %2", u"%2 %1"},
    // The heading followed by how many items the filters leave.
    {"viewer.headingWithShown", u"%1 (%2 shown)", u"%1（显示 %2 项）"},
});

}  // namespace
