#pragma once

#include "models/version.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

struct VersionTokens;

// A version text tokenised once, for sorting: Version::compareVersions tokenises both texts on
// every call (through caches that a long list overruns), while a sort compares each text many
// times. compare(a, b) is Version::compareVersions(a.text(), b.text()) for every pair of texts.
class VersionOrderKey {
public:
    explicit VersionOrderKey(QString text);

    const QString& text() const { return text_; }
    static int compare(const VersionOrderKey& a, const VersionOrderKey& b);

private:
    QString text_;
    QString normalized_;
    std::shared_ptr<const VersionTokens> tokens_;
    std::size_t rawTokenCount_ = 0;
};

// Sorts items by the version text `textOf` gives for each, in the order stableSortByComparison
// with Version::compareVersions on those texts gives, tokenising each text once.
template <typename T, typename TextOf>
void sortByVersionText(std::vector<T>& items, TextOf textOf) {
    if (items.size() < 2) return;
    std::vector<VersionOrderKey> keys;
    keys.reserve(items.size());
    for (const T& item : items) keys.emplace_back(textOf(item));
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    stableSortByComparison(order, [&keys](std::size_t a, std::size_t b) {
        return VersionOrderKey::compare(keys[a], keys[b]);
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const std::size_t index : order) sorted.push_back(std::move(items[index]));
    items.swap(sorted);
}
