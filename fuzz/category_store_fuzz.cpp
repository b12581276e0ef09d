// The category store file (halyx_categories-v1.json) as the store reads it. The categories
// are the player's handwork: any bytes either read or are refused as a whole (invalid JSON, a
// missing required key, a list or map of the wrong shape), never with another error. What is
// read is written back, reads as the same store and writes the same bytes again, so a restart
// never changes the file.

#include "fuzz_support.h"
#include "mod_tag_manager/category_manager.h"
#include "utils/json/record_mapping.h"

#include <optional>

int fuzzCategoryStore(const std::uint8_t* data, std::size_t size) {
    static const CategorySettingsManager manager;
    std::optional<CategoryStore> store;
    try {
        store = manager.deserialize(bytesArray(data, size));
    } catch (const Json::exception&) {
        return 0;
    } catch (const StoreFormatException&) {
        return 0;
    } catch (const RecordMappingException&) {
        return 0;
    }
    const QByteArray written = manager.serialize(*store);
    std::optional<CategoryStore> again;
    try {
        again = manager.deserialize(written);
    } catch (const std::exception& error) {
        fuzzFail(QStringLiteral("a written category store does not read back: ") + QString::fromUtf8(error.what()));
    }
    FUZZ_CHECK(*again == *store, QStringLiteral("a written category store reads back differently: ") +
                                     QString::fromUtf8(written.left(300)));
    FUZZ_CHECK(manager.serialize(*again) == written,
               QStringLiteral("a category store read back writes different bytes"));
    return 0;
}
