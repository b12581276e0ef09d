/*
 * Turns numbers and dates into text through ICU. Both number functions share one helper and differ
 * only in its compact flag; the date function derives a pattern from the skeleton, then formats
 * with it. When ICU reports a failure, the result is plain digits or an ISO date.
 */
#include "utils/locale_formats.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

icu::Locale icuLocaleFor(const QString& locale) {
    const QString name = locale.isEmpty() ? QLocale().bcp47Name() : locale;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale found = icu::Locale::forLanguageTag(name.toStdString().c_str(), status);
    // A tag that ICU cannot parse gives English, so callers get a usable locale.
    return U_FAILURE(status) ? icu::Locale::getEnglish() : found;
}

QString fromIcu(const icu::UnicodeString& text) {
    // Both sides hold UTF-16 units. The length is passed because getBuffer() promises no
    // terminator, and QString copies the units.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString formattedNumber(qint64 value, const QString& locale, bool compact) {
    UErrorCode status = U_ZERO_ERROR;
    icu::number::LocalizedNumberFormatter formatter =
        compact ? icu::number::NumberFormatter::withLocale(icuLocaleFor(locale))
                      .notation(icu::number::Notation::compactShort())
                : icu::number::NumberFormatter::withLocale(icuLocaleFor(locale));
    const icu::UnicodeString text = formatter.formatInt(value, status).toString(status);
    // ICU calls do nothing once `status` holds a failure, so one check covers formatting and
    // conversion.
    if (U_FAILURE(status)) return QString::number(value);
    return fromIcu(text);
}

}  // namespace

QString decimalNumberText(qint64 value, const QString& locale) { return formattedNumber(value, locale, false); }

QString compactNumberText(qint64 value, const QString& locale) { return formattedNumber(value, locale, true); }

QString dateTextBySkeleton(const QDateTime& date, const QString& skeleton, const QString& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icuLocaleFor(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    // Must come before `generator` is used, which may be null after a failure.
    if (U_FAILURE(status)) return date.date().toString(Qt::ISODate);
    const icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString(reinterpret_cast<const char16_t*>(skeleton.utf16()), int32_t(skeleton.size())), status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return date.date().toString(Qt::ISODate);
    icu::UnicodeString text;
    // Only the instant reaches ICU, so the day shown is the one in ICU's default time zone.
    format.format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}
