#pragma once

// Numbers and dates in the interface's locale, through ICU: the decimal form with grouping
// ("12,345"), the compact form ("12K", "1.2万") and dates by skeleton ("yMMMMd": "June 1, 2026").

#include <QDateTime>
#include <QString>

// `locale` is a BCP 47 name such as "en" or "zh"; empty means QLocale()'s.
QString decimalNumberText(qint64 value, const QString& locale = {});
QString compactNumberText(qint64 value, const QString& locale = {});
QString dateTextBySkeleton(const QDateTime& date, const QString& skeleton, const QString& locale = {});
