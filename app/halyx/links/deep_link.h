#pragma once

// Install links: "starsector-mod://install?mod=<entry>&dep=<entry>...". They reach Halyx from
// any web page, so nothing here trusts them: every entry must be an http(s) address with a
// host (or a JSON object naming one), a faulty dependency is left out, a faulty main entry
// rejects the whole link. Pure functions: no files, no network, nothing logged.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

enum class DeepLinkAction { install };

// Where an entry's address leads.
enum class DeepLinkModSource {
    // A mod's remote version-checker file (the path ends with ".version"), which names the
    // mod, its version and its download address.
    versionFile,
    // Anything else: the address itself is downloaded.
    directDownload,
};

QString toString(DeepLinkAction action);
QString toString(DeepLinkModSource source);

struct DeepLinkModEntry {
    // After the version checker's address rewrite; always http or https with a host.
    QUrl url;
    DeepLinkModSource source = DeepLinkModSource::directDownload;
    std::optional<QString> id;
    // The mod's version, or for a dependency the lowest version that satisfies it.
    std::optional<QString> version;

    // Entries are compared by this text wherever they are de-duplicated or selected.
    QString key() const { return url.toString(); }
    QString toString() const;
    bool operator==(const DeepLinkModEntry&) const = default;
};

struct DeepLinkRequest {
    DeepLinkAction action = DeepLinkAction::install;
    DeepLinkModEntry mainMod;
    QList<DeepLinkModEntry> dependencies;

    QString toString() const;
};

inline constexpr auto deepLinkScheme = "starsector-mod";
inline constexpr auto deepLinkInstallHost = "install";
// The link-forwarding service whose web links become install links.
inline constexpr auto quorlinkHost = "quorlink.net";

// The link as a request, or none when it is not an install link with a valid main entry.
// Never throws.
std::optional<DeepLinkRequest> parseDeepLink(const QString& text);

// The address after the version checker's rewrite, when it is an absolute http or https
// address with a host; else none.
std::optional<QUrl> validateHttpUrl(const QString& text);

// A Quorlink web link carrying a `mod` as the install link it stands for; else none. The
// result still has to pass parseDeepLink.
std::optional<QString> quorlinkToDeepLinkUri(const QString& text);

// Written out: the scheme, the host and the form-encoded entries (`mod` first, then `dep`).
QString deepLinkText(const QString& mainEntry, const QStringList& dependencyEntries = {});
