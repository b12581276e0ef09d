// What a download host sends that the engine reads: a Content-Disposition value and an HTML
// page (a refresh page or Google Drive's download form). The input is the header value, a NUL
// byte, then the page. Whatever the header says, the file name is one plain name that stays in
// its folder; reading the page never fails.

#include "fuzz_support.h"
#include "halyx/downloads/download_engine.h"
#include "halyx/downloads/file_host_links.h"
#include "utils/net/html_page.h"

int fuzzDownloadPage(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QString disposition = QString::fromUtf8(split < 0 ? input : input.left(split));
    const QString page = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));

    HeaderMap headers;
    headers.insert(QStringLiteral("content-disposition"), disposition);
    const QString name = DownloadManager::fetchFileNameFromUrl(QStringLiteral("https://host/files/mod.zip"), headers);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
        name.contains(u'\\') || name.contains(QChar(0))) {
        fuzzFail(QStringLiteral("The file name leaves its folder: ") + name);
    }

    (void)resolveGoogleDriveConfirmation(page, QStringLiteral("https://drive.google.com/uc?id=1"));
    const HtmlPage document(page);
    if (const auto head = document.head()) (void)head->descendants(QStringLiteral("meta"));
    (void)document.select(QStringLiteral(".uc-name-size a"));
    return 0;
}
