#pragma once

#include "utils/json.h"

#include <QDateTime>

#include <optional>

// A time as the stores keep it, in UTC: ISO-8601 text (with any zone) or milliseconds since
// the epoch. Only the years 1 to 9999 in UTC count, the ones ISO text writes back; any other
// value gives none.
std::optional<QDateTime> storedTimeFromJson(const Json& value);
