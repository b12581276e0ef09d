/*
 * Supplies one constant set of web addresses and hands out either that set or a replacement made
 * for tests, kept in a single process-wide optional.
 */
#include "catalog/catalog_addresses.h"

#include <optional>

namespace {

std::optional<CatalogAddresses>& catalogAddressesForTests() {
    static std::optional<CatalogAddresses> addresses;
    return addresses;
}

}  // namespace

const CatalogAddresses& CatalogAddresses::fromBuild() {
    // The strings are matched to the members by position, so their order must follow the struct's
    // declaration; two swapped texts would still compile.
    static const CatalogAddresses addresses{
        QStringLiteral("https://raw.githubusercontent.com/halyx-app/halyx-catalog/refs/heads/main/"),
        QStringLiteral("https://api.fossic.org/api"),
        QStringLiteral("fossic.org"),
        QStringLiteral("https://fractalsoftworks.com/forum/"),
        QStringLiteral("nexusmods.com"),
        {QStringLiteral("discord.com"), QStringLiteral("discord.gg")},
        QStringLiteral("github.com"),
        QStringLiteral("bitbucket.org"),
        QStringLiteral("gitlab.com"),
        QStringLiteral("https://github.com/halyx-app/halyx-catalog"),
        QStringLiteral("https://bbs.fossic.org/"),
        QStringLiteral("https://starmodder2.pages.dev/"),
    };
    return addresses;
}

// Returns a copy, so setting another override later does not change a set already handed out.
CatalogAddresses CatalogAddresses::inForce() { return catalogAddressesForTests().value_or(fromBuild()); }

void CatalogAddresses::setInForceForTests(const CatalogAddresses& addresses) { catalogAddressesForTests() = addresses; }
