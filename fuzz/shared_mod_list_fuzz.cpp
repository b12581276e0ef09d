// A shared mod list as the profiles page reads it from the clipboard: text from another
// player, edited by hand. Any text either reads or is refused with the list's format error,
// never with another error. What is read is written back as text that reads as the same
// header and the same mods (ids and version texts), so a list survives being passed on.

#include "fuzz_support.h"
#include "mod_profiles/shared_mod_list.h"

#include <optional>

int fuzzSharedModList(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(bytesArray(data, size));
    std::optional<SharedModList> list;
    try {
        list = SharedModListCodec::fromShareString(text, QStringLiteral("Fallback"));
    } catch (const SharedModListFormatException&) {
        return 0;
    }
    const QString written = SharedModListCodec::toShareString(*list);
    std::optional<SharedModList> again;
    try {
        again = SharedModListCodec::fromShareString(written, QStringLiteral("Other fallback"));
    } catch (const std::exception& error) {
        fuzzFail(QStringLiteral("a written mod list does not read back: ") + QString::fromUtf8(error.what()) +
                 QStringLiteral("\n") + written.left(300));
    }
    FUZZ_CHECK(again->id == list->id && again->name == list->name,
               QStringLiteral("a written mod list reads back with another header: ") + written.left(300));
    FUZZ_CHECK(again->mods.size() == list->mods.size(), QStringLiteral("a written mod list reads back with other mods"));
    for (qsizetype index = 0; index < list->mods.size(); ++index) {
        const SharedModVariant& before = list->mods[index];
        const SharedModVariant& after = again->mods[index];
        FUZZ_CHECK(after.modId == before.modId && after.versionName->toString() == before.versionName->toString(),
                   QStringLiteral("a written mod reads back differently: ") + before.toString() + QStringLiteral(" / ") +
                       after.toString());
    }
    return 0;
}
