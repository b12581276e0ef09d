#pragma once

// What the download engine knows of file hosts: which host an address belongs to, how a
// share link becomes a direct link, Google Drive's virus-scan page, and whether a Google
// Drive or MEGA page stands for a file. Host names are fixed here; nothing else names them.

#include "utils/net/http_client.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

enum class HostType { github, googleDrive, bitbucket, dropbox, oneDrive, mediaFire, gitLab, gitGud, unknown };

// "HostType.<member>", for logs.
QString toString(HostType hostType);

// Response headers by lower-case name; several values of one header joined with ",".
using HeaderMap = QMap<QString, QString>;
HeaderMap headerMapOf(const HttpHeaders& headers);

// The outcome of resolving an address: the final address and its response headers.
struct UrlResponse {
    QString url;
    HeaderMap headers;
    bool operator==(const UrlResponse&) const = default;
};

namespace FileHosts {
// Google Drive's direct download endpoint.
inline constexpr const char* googleDriveDirectEndpoint = "https://drive.google.com/uc";
inline constexpr const char* megaDomain = "mega.nz";
}  // namespace FileHosts

HostType determineHostType(const QString& url);
bool isGoogleDrive(const QString& url);

// A share link made a direct link; every other address unchanged. Applied to its own
// result it gives the same link. Fails only on a Google Drive address it cannot parse.
QCoro::Task<QString> makeDirectDownloadLink(QString url, std::shared_ptr<HalyxHttpClient> client);
// The rewrites that need no page: all but MediaFire's.
QString makeDirectDownloadLinkOffline(const QString& url);
// MediaFire's file page read for its download-host address; fails with "Error: ...".
QCoro::Task<QString> getMediafireDirectLink(QString url, std::shared_ptr<HalyxHttpClient> client);
// Whether a Google Drive address stands for a file; never fails.
QCoro::Task<bool> checkGoogleDriveLink(QString url, std::shared_ptr<HalyxHttpClient> client);
// Whether a MEGA address stands for a file; never fails.
QCoro::Task<bool> checkMegaLink(QString url, std::shared_ptr<HalyxHttpClient> client);
// Google Drive's "can't scan this file for viruses" page: the confirmed download address,
// named after the page's file name when it shows one. None for any other page.
std::optional<UrlResponse> resolveGoogleDriveConfirmation(const QString& html, const QString& url);
