#include "mod_manager/homebrew_grid/sort_value.h"

#include "models/record_mapping.h"

namespace {

template <class V>
int threeWay(const V& a, const V& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

QString SortValue::toString() const {
    switch (kind()) {
        case Kind::none: return QString();
        case Kind::number: return doubleTextForm(number());
        case Kind::text: return text();
        case Kind::version: return versionText();
        case Kind::date: return date().toString(Qt::ISODateWithMs);
    }
    return QString();
}

bool SortValue::operator==(const SortValue& other) const { return compareSortValues(*this, other) == 0; }

int compareSortValues(const SortValue& a, const SortValue& b) {
    if (a.value_.index() != b.value_.index()) return threeWay(a.value_.index(), b.value_.index());
    switch (a.kind()) {
        case SortValue::Kind::none: return 0;
        case SortValue::Kind::number: return threeWay(a.number(), b.number());
        case SortValue::Kind::text: {
            // QString compares UTF-16 code units, case-sensitively.
            const int order = QString::compare(a.text(), b.text(), Qt::CaseSensitive);
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        case SortValue::Kind::version:
            return VersionOrderKey::compare(std::get<VersionOrderKey>(a.value_), std::get<VersionOrderKey>(b.value_));
        case SortValue::Kind::date: return threeWay(a.date(), b.date());
    }
    return 0;
}

size_t qHash(const SortValue& value, size_t seed) {
    seed = qHash(static_cast<int>(value.value_.index()), seed);
    switch (value.kind()) {
        case SortValue::Kind::none:
        case SortValue::Kind::version: return seed;
        case SortValue::Kind::number: return qHash(value.number(), seed);
        case SortValue::Kind::text: return qHash(value.text(), seed);
        case SortValue::Kind::date: return qHash(value.date(), seed);
    }
    return seed;
}
