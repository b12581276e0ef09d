#pragma once

// A game folder with copies of the four fixture mods and the catalog's sample documents served
// on loopback, the maker's catalog chosen, the mods loaded.

#include "halyx/settings/app_settings_notifier.h"
#include "mod_manager/mod_manager_test_support.h"
#include "support/catalog_test_support.h"
#include "support/local_http_server.h"

class CatalogSamplesFixture : public ModManagerFixture {
protected:
    void SetUp() override {
        ModManagerFixture::SetUp();
        for (const char* name : {"ModRepo.json", "forum-data-bundle.json"}) {
            const QByteArray body = catalogSampleText(QString::fromLatin1(name)).toUtf8();
            server.route(QLatin1Char('/') + QString::fromLatin1(name),
                         [body](const LocalHttpRequest&) { return LocalHttpResponse::json(body); });
        }
        ASSERT_TRUE(server.listen());
        pointCatalogAt(*container, server);
        for (const char* mod : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) addFixtureMod(QString::fromLatin1(mod));
        beforeStart();
        waitForTask(container->notifier(appSettings).update([](const Settings& settings) {
            Settings changed = settings;
            changed.catalogDataSource = CatalogDataSourceSetting::oxle;
            return changed;
        }));
        start();
    }
    // Called once the mods are in place, before the game folder is set.
    virtual void beforeStart() {}

    LocalHttpServer server;
};
