/*
 * Turns the records about a mod (AI-listed forum downloads, version checker data, catalog
 * releases, scraped links) into download choices, and groups them per mod for a dialog. Records
 * become candidates in a common shape, which are sorted by kind and then confidence. The primary
 * choice is simply the first usable one in the list, so the functions that pick it rely on
 * receiving a ranked list. Grouping builds on the same steps and uses cleaned mod names to tie a
 * requirement to a listed mod. The only thing kept between calls is a constant set of name
 * patterns.
 */
#include "catalog/data/download_candidates.h"

#include "halyx/links/deep_link.h"
#include "l10n/app_localizations.h"
#include "models/version.h"
#include "utils/net/fix_url.h"
#include "utils/number_utils.h"
#include "utils/string_utils.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>

namespace {

// The host of "scheme://[user@]host[:port]/…", lower-cased; none without one. Read by hand:
// every card's download button resolves its choices on each build.
std::optional<QString> candidateHostOf(const QString& address) {
    const qsizetype separator = address.indexOf(QStringLiteral("://"));
    // Rejects both a missing separator (-1) and an empty scheme (0).
    if (separator <= 0) return std::nullopt;
    const qsizetype start = separator + 3;
    qsizetype end = start;
    while (end < address.size() && address[end] != u'/' && address[end] != u'?' && address[end] != u'#') ++end;
    QStringView authority = QStringView(address).mid(start, end - start);
    // The last "@" counts, so one inside the user part does not end up in the host.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) authority = authority.mid(at + 1);
    // A bracketed IPv6 host holds colons itself, so it must be handled before the port is cut:
    // "[::1]:80" gives "::1". Without a closing bracket the view becomes empty and the result is
    // none.
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        authority = close > 0 ? authority.mid(1, close - 1) : QStringView();
    } else if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
        authority = authority.left(colon);
    }
    if (authority.isEmpty()) return std::nullopt;
    return authority.toString().toLower();
}

// A missing confidence ranks 0; otherwise the enum's numeric value counts, so reordering that enum
// changes the ranking. Lower ranks sort first.
int candidateConfidenceRank(const std::optional<LlmDownloadConfidence>& confidence) {
    if (!confidence) return 0;
    return static_cast<int>(*confidence);
}

// The sort is stable: choices of equal kind and confidence keep the order in which they were
// appended, which then decides which one becomes primary.
void sortCandidatesByPriority(QList<DownloadCandidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const DownloadCandidate& a, const DownloadCandidate& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return candidateConfidenceRank(a.confidence) < candidateConfidenceRank(b.confidence);
    });
}

// Maps one AI-listed download to a candidate. A download of unknown kind is treated as a mirror,
// the lowest forum rank, so it never outranks a known direct file.
DownloadCandidate forumCandidate(const ForumLlmDownload& download) {
    DownloadCandidate candidate;
    switch (download.kind) {
    case LlmDownloadKind::halyx: candidate.kind = DownloadCandidateKind::halyxDeepLink; break;
    case LlmDownloadKind::direct: candidate.kind = DownloadCandidateKind::forumDirect; break;
    case LlmDownloadKind::mirror:
    case LlmDownloadKind::unknown: candidate.kind = DownloadCandidateKind::forumMirror; break;
    }
    // The resolved address wins over the listed one when it is not empty.
    candidate.url = download.resolvedDirectUrl && !download.resolvedDirectUrl->isEmpty() ? *download.resolvedDirectUrl
                                                                                         : download.url;
    // The label falls back from the listed label to the file name and then to a text for the kind,
    // so the kind must be set before this point.
    if (!download.label.isEmpty()) {
        candidate.label = download.label;
    } else if (download.fileName && !download.fileName->isEmpty()) {
        candidate.label = *download.fileName;
    } else if (candidate.kind == DownloadCandidateKind::halyxDeepLink) {
        candidate.label = appText("catalog.candidate.installWithHalyx"_msg);
    } else if (candidate.kind == DownloadCandidateKind::forumMirror) {
        candidate.label = appText("catalog.candidate.mirror"_msg);
    } else {
        candidate.label = appText("catalog.candidate.download"_msg);
    }
    candidate.confidence = download.confidence;
    // Falls back to the host of the address chosen above, which may be the resolved one, so this
    // has to follow the choice of address.
    candidate.host = download.sourceHost ? download.sourceHost : candidateHostOf(candidate.url);
    candidate.requiresManualStep = download.requiresManualStep;
    return candidate;
}

// Joins only the parts that exist: game version "1.0" and file name "a.zip" without a label or
// size give "1.0 · a.zip". With no parts the label is empty.
QString releaseLabel(const ModRepoDownload& release) {
    QStringList parts;
    const auto add = [&parts](const std::optional<QString>& part) {
        if (part && !part->isEmpty()) parts.append(*part);
    };
    add(release.gameVersion);
    // An empty label counts as missing, so the file name takes its place; the two never appear
    // together.
    add(release.label && !release.label->isEmpty() ? release.label : release.fileName);
    if (release.fileSizeBytes) parts.append(bytesAsReadable(*release.fileSizeBytes));
    return parts.join(QStringLiteral(" · "));
}

// An install link from an old post that installs an older release than the version file now
// offers.
bool isOutdatedQuorlink(const DownloadCandidate& candidate, const std::optional<VersionObject>& remoteVersion) {
    // Without a remote version there is nothing to compare with, so the link is not called
    // outdated. The same holds below for a link that cannot be converted or parsed, or that names
    // no version.
    if (candidate.kind != DownloadCandidateKind::halyxDeepLink || !remoteVersion) return false;
    const std::optional<QString> link = quorlinkToDeepLinkUri(candidate.url);
    if (!link) return false;
    const std::optional<DeepLinkRequest> request = parseDeepLink(*link);
    // A link whose source is the version file is never outdated here, whatever version it carries.
    if (!request || request->mainMod.source == DeepLinkModSource::versionFile || !request->mainMod.version)
        return false;
    // Only a strictly older version counts: a link for 1.2 is outdated against 1.3, while one for
    // 1.3 is not.
    return Version::parse(*request->mainMod.version, false)
               .compareTo(Version::parse(remoteVersion->toString(), false)) < 0;
}

// The patterns are anchored to the start or end, so brackets and numbers inside a name survive.
// The version pattern needs white space before it: "Foo 1.2" loses its number, "Foo2" keeps it.
// They are compiled once, on first use.
const std::array<QRegularExpression, 5>& nameDecoration() {
    static const std::array<QRegularExpression, 5> patterns{
        QRegularExpression(QStringLiteral("^\\[[^\\]]*\\]")),
        QRegularExpression(QStringLiteral("\\[[^\\]]*\\]$")),
        QRegularExpression(QStringLiteral("\\([^)]*\\)$")),
        QRegularExpression(QStringLiteral("\\s+v?\\.?\\s*\\d[\\w.\\-]*$"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\s+mod$"), QRegularExpression::CaseInsensitiveOption),
    };
    return patterns;
}

int roleOrder(LlmModRole role) { return static_cast<int>(role); }

// Prefers the link's text, then the last path segment ("/files/a.zip" gives "a.zip"). A path that
// ends in a slash has an empty last segment, so the whole address is shown.
QString scrapedLinkLabel(const ForumLink& link) {
    if (!link.text.isEmpty()) return link.text;
    const QUrl url(link.url, QUrl::TolerantMode);
    if (url.isValid()) {
        const QString segment = url.path().section(QLatin1Char('/'), -1);
        if (!segment.isEmpty()) return segment;
    }
    return link.url;
}

DownloadGroup singleDownloadGroup(QList<DownloadCandidate> candidates) {
    DownloadGroup group;
    // Must be read before the list is moved into the group below; the result is a copy, so it
    // stays valid after the move.
    const std::optional<DownloadCandidate> primary = primaryCandidate(candidates);
    group.primaryIsInstallLink = primary && primary->kind == DownloadCandidateKind::halyxDeepLink;
    group.candidates = std::move(candidates);
    return group;
}

}  // namespace

QString DownloadCandidate::toString() const {
    // One call with all arguments fills the placeholders in a single pass, so a "%20" in the
    // address or label is not mistaken for a placeholder.
    return QStringLiteral("DownloadCandidate(%1, %2, manual: %3, %4 -> %5)")
        .arg(enumText(kind), confidence ? enumName(*confidence) : QStringLiteral("null"),
             requiresManualStep ? QStringLiteral("true") : QStringLiteral("false"), label, url);
}

// Gathers candidates from each source in turn, sorts them, then may lift the version checker's
// download above install links that are all outdated. The order of appending matters only among
// equals. Sources without an address add nothing, apart from AI downloads and releases, which are
// taken as listed.
QList<DownloadCandidate> resolveDownloadCandidates(const ModRepoEntry& entry, const std::optional<ForumLlmMod>& llmMod,
                                                   const std::optional<VersionCheckerInfo>& remoteVersion) {
    QList<DownloadCandidate> candidates;
    if (llmMod) {
        for (const ForumLlmDownload& download : llmMod->downloads) candidates.append(forumCandidate(download));
    }
    if (remoteVersion && remoteVersion->directDownloadURL && !remoteVersion->directDownloadURL->isEmpty()) {
        DownloadCandidate checker;
        checker.url = fixUrl(*remoteVersion->directDownloadURL);
        checker.kind = DownloadCandidateKind::versionChecker;
        checker.host = candidateHostOf(checker.url);
        const QString version = remoteVersion->modVersion ? remoteVersion->modVersion->toString() : QString();
        checker.label = version.isEmpty() ? appText("catalog.candidate.versionChecker"_msg)
                                          : appText("catalog.candidate.versionCheckerWith"_msg).arg(version);
        candidates.append(checker);
    }
    const QList<ModRepoDownload> releases = entry.downloadReleases.value_or(QList<ModRepoDownload>());
    for (const ModRepoDownload& release : releases) {
        candidates.append({release.url, releaseLabel(release), DownloadCandidateKind::catalogDirect, std::nullopt,
                           candidateHostOf(release.url), false});
    }
    const QMap<ModUrlType, QString> urls = entry.getUrls();
    // The entry's single direct address is a fallback: it is offered only when no releases are
    // listed.
    if (releases.isEmpty()) {
        const QString direct = urls.value(ModUrlType::DirectDownload);
        if (!direct.isEmpty()) {
            candidates.append({direct, appText("catalog.candidate.directDownload"_msg),
                               DownloadCandidateKind::catalogDirect, std::nullopt, candidateHostOf(direct), false});
        }
    }
    if (const std::optional<QString> website = entry.getBestWebsiteUrl(); website && !website->isEmpty()) {
        candidates.append({*website, appText("catalog.candidate.website"_msg), DownloadCandidateKind::website,
                           std::nullopt, candidateHostOf(*website), false});
    }
    // Has to come before the search below, which treats everything ahead of the checker as ranking
    // higher.
    sortCandidatesByPriority(candidates);
    const auto checker = std::find_if(candidates.begin(), candidates.end(), [](const DownloadCandidate& candidate) {
        return candidate.kind == DownloadCandidateKind::versionChecker;
    });
    // Install links are the only kind that sorts ahead of the checker, so this range holds nothing
    // else. If the checker is already first there is nothing to lift it over.
    if (checker != candidates.end() && checker != candidates.begin()) {
        const std::optional<VersionObject> remote = remoteVersion ? remoteVersion->modVersion : std::nullopt;
        // One install link that is current, or whose age cannot be told, is enough to keep the
        // checker where it is. With links for 1.1 and 1.2 and a remote 1.3 the checker moves to
        // the front; with links for 1.1 and 1.3 it stays third.
        const bool allOutdated = std::all_of(
            candidates.begin(), checker,
            [&remote](const DownloadCandidate& candidate) { return isOutdatedQuorlink(candidate, remote); });
        if (allOutdated) {
            const qsizetype at = checker - candidates.begin();
            // Moving, unlike swapping, leaves the other choices in their ranked order.
            candidates.move(at, 0);
        }
    }
    return candidates;
}

QList<DownloadCandidate> forumDownloadCandidates(const ForumLlmMod& mod) {
    QList<DownloadCandidate> candidates;
    for (const ForumLlmDownload& download : mod.downloads) candidates.append(forumCandidate(download));
    sortCandidatesByPriority(candidates);
    return candidates;
}

// Does no ranking of its own: it takes the first match, so the list must already be sorted. None
// means that only web pages or manual steps are left, or that the list is empty.
std::optional<DownloadCandidate> primaryCandidate(const QList<DownloadCandidate>& candidates) {
    for (const DownloadCandidate& candidate : candidates) {
        if (candidate.kind != DownloadCandidateKind::website && !candidate.requiresManualStep) return candidate;
    }
    return std::nullopt;
}

// Confidence is compared as an optional, so a choice without one ties only with others without
// one. The primary itself is part of the result, which is empty only when there is no primary.
QList<DownloadCandidate> primaryTieSet(const QList<DownloadCandidate>& candidates) {
    QList<DownloadCandidate> ties;
    const std::optional<DownloadCandidate> primary = primaryCandidate(candidates);
    if (!primary) return ties;
    for (const DownloadCandidate& candidate : candidates) {
        if (candidate.kind != DownloadCandidateKind::website && !candidate.requiresManualStep &&
            candidate.kind == primary->kind && candidate.confidence == primary->confidence)
            ties.append(candidate);
    }
    return ties;
}

// The thread's AI list takes precedence, then scraped links, then the catalog entry. The choice
// depends on which source is present, not on whether it yields anything: an AI list whose mods
// have no downloads, or links of which none is downloadable, gives no groups.
QList<DownloadGroup> buildDownloadGroups(const std::function<bool(const QString&)>& isInstalled,
                                         const DownloadGroupsRequest& request) {
    const QList<ForumLlmMod> llmMods =
        request.index && request.index->llm ? request.index->llm->mods : QList<ForumLlmMod>();
    QList<DownloadGroup> groups;
    if (!llmMods.isEmpty()) {
        QList<ForumLlmMod> rows;
        for (const ForumLlmMod& mod : llmMods) {
            if (!mod.downloads.isEmpty()) rows.append(mod);
        }
        // From here on the positions in this list serve as identifiers for the viewed, main and
        // required rows, so it must not be reordered or filtered later.
        std::stable_sort(rows.begin(), rows.end(), [](const ForumLlmMod& a, const ForumLlmMod& b) {
            return roleOrder(a.role) < roleOrder(b.role);
        });
        // The viewed mod is found by comparing the whole record, not the name. It stays -1 when no
        // mod was given or when it has no downloads and was left out above.
        qsizetype viewed = -1;
        if (request.dialogMod) {
            for (qsizetype i = 0; i < rows.size() && viewed < 0; ++i) {
                if (rows[i] == *request.dialogMod) viewed = i;
            }
        }
        // The viewed mod stands in as main; otherwise the first row with the main role does. If
        // neither exists, no group gets dependencies.
        qsizetype mainRow = viewed;
        for (qsizetype i = 0; i < rows.size() && mainRow < 0; ++i) {
            if (rows[i].role == LlmModRole::main) mainRow = i;
        }
        // Runs parallel to the rows. Only the viewed mod's requirements are marked, so without a
        // viewed mod every flag stays false.
        QList<bool> required(rows.size(), false);
        if (viewed >= 0 && rows[viewed].requires_ && !rows[viewed].requires_->isEmpty()) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                for (const QString& requirement : *rows[viewed].requires_) {
                    if (modNamesMatch(requirement, rows[i].name)) required[i] = true;
                }
            }
        }
        // The viewed row leads, then the rows it requires, then the rest, each part in role order.
        // With rows 0 to 3, row 2 viewed and row 3 required, the order is 2, 3, 0, 1.
        QList<qsizetype> order;
        if (viewed < 0) {
            for (qsizetype i = 0; i < rows.size(); ++i) order.append(i);
        } else {
            order.append(viewed);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (i != viewed && required[i]) order.append(i);
            }
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (i != viewed && !required[i]) order.append(i);
            }
        }
        for (const qsizetype i : order) {
            const ForumLlmMod& row = rows[i];
            DownloadGroup group = singleDownloadGroup(forumDownloadCandidates(row));
            group.displayName = cleanModDisplayName(row.name);
            group.name = row.name;
            group.role = row.role;
            group.isViewedMod = i == viewed;
            group.isRequired = required[i];
            if (mainRow >= 0 && row == rows[mainRow]) {
                for (const QString& requirement : row.requires_.value_or(QStringList())) {
                    if (requirement.trimmed().isEmpty()) continue;
                    // Searches only rows that have downloads, so a required mod that is listed
                    // without any still shows up as a dependency.
                    const bool offered = std::any_of(
                        rows.cbegin(), rows.cend(),
                        [&requirement](const ForumLlmMod& other) { return modNamesMatch(requirement, other.name); });
                    if (offered) continue;
                    // The cleaned name is both shown and passed to the installed check, so that
                    // callback must expect names without version or tags.
                    const QString name = cleanModDisplayName(requirement);
                    group.dependencies.append({name, isInstalled(name)});
                }
            }
            groups.append(group);
        }
        return groups;
    }
    QList<DownloadCandidate> candidates;
    if (request.scrapedLinks) {
        for (const ForumLink& link : *request.scrapedLinks) {
            if (!link.isDownloadable) continue;
            candidates.append({link.url, scrapedLinkLabel(link), DownloadCandidateKind::forumDirect, std::nullopt,
                               candidateHostOf(link.url), false});
        }
    } else if (request.catalogMod) {
        // Called without AI data or a remote version, so only releases, the direct address and the
        // web page can appear.
        candidates = resolveDownloadCandidates(*request.catalogMod, std::nullopt);
    }
    if (candidates.isEmpty()) return groups;
    groups.append(singleDownloadGroup(candidates));
    return groups;
}

// Strips decorations in repeated passes, because removing one can expose another. "Foo (beta) 1.2"
// loses " 1.2" in the first pass, and only then does "(beta)" stand at the end for the second. The
// loop stops once a pass changes nothing, after six at most.
QString cleanModDisplayName(const QString& name) {
    const QString trimmed = name.trimmed();
    QString current = trimmed;
    for (int pass = 0; pass < 6; ++pass) {
        const QString before = current;
        // Trimming after each pattern matters, since the next one is anchored and would miss its
        // match behind leftover spaces.
        for (const QRegularExpression& pattern : nameDecoration()) current = current.remove(pattern).trimmed();
        // Drops separators left hanging at the end, as in "Foo - 1.2", which becomes "Foo -" and
        // then "Foo".
        while (current.endsWith(QLatin1Char('-')) || current.endsWith(QLatin1Char(':'))) {
            current.chop(1);
            current = current.trimmed();
        }
        if (current == before) break;
    }
    return current.isEmpty() ? trimmed : current;
}

bool modNamesMatch(const QString& first, const QString& second) {
    const QString a = cleanModDisplayName(first);
    const QString b = cleanModDisplayName(second);
    if (a.compare(b, Qt::CaseInsensitive) == 0) return true;
    const QString letters = alphanumericLower(a);
    // Without the empty check, two different names that both reduce to nothing would count as the
    // same mod.
    return !letters.isEmpty() && letters == alphanumericLower(b);
}
