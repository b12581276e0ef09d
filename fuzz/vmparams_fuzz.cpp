// A vmparams file (the game's, a launcher's, starsector.sh) as the RAM card reads and rewrites
// it: any text. The RAM read is a whole number of megabytes; after a rewrite the file reads as
// the RAM written, and rewriting it again with the same RAM changes nothing.

#include "fuzz_support.h"
#include "vmparams/vmparams_files.h"

#include <optional>

namespace {

bool isWholeNumber(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

}  // namespace

int fuzzVmparams(const std::uint8_t* data, std::size_t size) {
    const QString text = utf8Text(data, size);
    const std::optional<QString> ram = getRamAmountFromVmparamsInMb(text);
    FUZZ_CHECK(!ram || isWholeNumber(*ram), QStringLiteral("a vmparams file reads as RAM that is no whole number: ") + *ram);

    const QString rewritten = replaceRamInVmparamsText(text, 6144);
    if (maxRamInVmparamsRegex().match(text).hasMatch()) {
        FUZZ_CHECK(getRamAmountFromVmparamsInMb(rewritten) == QStringLiteral("6144"),
                   QStringLiteral("a rewritten vmparams file does not read as the RAM written: ") + rewritten.left(200));
    }
    FUZZ_CHECK(replaceRamInVmparamsText(rewritten, 6144) == rewritten,
               QStringLiteral("rewriting a vmparams file with the same RAM changes it again: ") + rewritten.left(200));
    return 0;
}
