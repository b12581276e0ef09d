#pragma once

// Points the catalog's documents at a loopback server: "/ModRepo.json" and
// "/forum-data-bundle.json" below its root, the Fossic API below "/fossic".

#include "catalog/data/catalog_manager.h"
#include "support/local_http_server.h"

#include <QFile>

inline void pointCatalogAt(ProviderContainer& container, const LocalHttpServer& server) {
    CatalogAddresses addresses = CatalogAddresses::fromBuild();
    addresses.catalogRawBaseUrl = server.url(QStringLiteral("/"));
    addresses.fossicApiBaseUrl = server.url(QStringLiteral("/fossic"));
    container.notifier(catalogAddressesProvider).set(addresses);
}

// The text of a hand-written sample document of tests/catalog/samples/.
inline QString catalogSampleText(const QString& name) {
    QFile file(QStringLiteral(HALYX_TESTS_DIR "/catalog/samples/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// For every test of a program: the catalog's documents are asked of a closed loopback port,
// so a test that loads the catalog without a server of its own never leaves the machine.
inline void keepCatalogOffTheNetwork() {
    CatalogAddresses addresses = CatalogAddresses::fromBuild();
    addresses.catalogRawBaseUrl = QStringLiteral("http://127.0.0.1:9/");
    addresses.fossicApiBaseUrl = QStringLiteral("http://127.0.0.1:9/fossic");
    CatalogAddresses::setInForceForTests(addresses);
}
