#pragma once

#include <QString>
#include <QStringList>

// The addresses of the catalog's two outside services and the sites the catalog recognises
// in its data, set by the build in one place. Tests point the documents' bases at a loopback
// server through the catalog's address provider; the recognised domains stay the real ones.
struct CatalogAddresses {
    // The raw files of the catalog repository's main branch, ending in "/"; "ModRepo.json"
    // and "forum-data-bundle.json" lie below it.
    QString catalogRawBaseUrl;
    // The Fossic forum's API, without a trailing "/" ("/mods", "/meta/…" follow).
    QString fossicApiBaseUrl;
    // The Fossic forum's domain; its subdomains count too.
    QString fossicDomain;
    // The game forum's root, ending in "/forum/": relative avatar paths resolve against it.
    QString gameForumRootUrl;
    // Texts whose presence marks a publish address as a Nexus Mods or Discord page.
    QString nexusModsDomain;
    QStringList discordDomains;
    // The main web hosts of the source-code services, shown by their names.
    QString gitHubHost;
    QString bitbucketHost;
    QString gitLabHost;
    // The pages the data-sources dialog links to.
    QString catalogRepositoryPageUrl;
    QString fossicSitePageUrl;
    // The community's mod browser, suggested where the built-in browser cannot run.
    QString modBrowserSiteUrl;

    // The addresses this build uses.
    static const CatalogAddresses& fromBuild();
    // The addresses a new state container starts with: the build's, unless a test program
    // has set others for all of its tests.
    static CatalogAddresses inForce();
    static void setInForceForTests(const CatalogAddresses& addresses);

    bool operator==(const CatalogAddresses&) const = default;
};
