#pragma once

#include "utils/json.h"

#include <QString>

// The text free-text search looks a value up in: texts as they are, numbers and booleans
// as written, lists as "[a, b]" and objects as "{key: value}", all lower-cased.
QString searchValueText(const Json& value);

// An item's search text: the non-null values of its field map, in map order, each in its
// search form, joined with line breaks.
QString searchTextOf(const Json& fields);
