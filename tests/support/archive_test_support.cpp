/*
 * Helpers for archive tests: they redirect the temporary folder, list and read what ended up on
 * disk, build small RAR 5 archives in memory and provide a file system of limited size. The
 * archive is put together from the inside out, with vint encoding the numbers, header adding size
 * and checksum, and storedRar5Archive joining the headers and uncompressed data. The two classes
 * undo their change in the destructor, so their effect lasts as long as the object does.
 */
#include "archive_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <unistd.h>

// The old value is saved before it is overwritten. The environment belongs to the whole process,
// so overlapping overrides must end in reverse order.
TemporaryFolderOverride::TemporaryFolderOverride(const QString& folder) : previous_(qgetenv("TMPDIR")) {
    QDir().mkpath(folder);
    qputenv("TMPDIR", QFile::encodeName(folder));
}

TemporaryFolderOverride::~TemporaryFolderOverride() {
    // A null value means the variable was not set, and setting it to empty would not restore that
    // state.
    if (previous_.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", previous_);
    }
}

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList folderTree(const QString& folder) {
    QStringList found;
    // Links to folders are listed but not entered, as FollowSymlinks is not given.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

QByteArray fileBytes(const QString& file) {
    QFile f(file);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

namespace {

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        // The cast stops a negative char from being sign-extended over the upper bits.
        crc ^= static_cast<quint8>(c);
        // Subtracting the lowest bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when that bit was set.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The format's variable-length integer: seven bits a byte, lowest first.
QByteArray vint(quint64 value) {
    QByteArray bytes;
    // The loop body runs at least once, so 0 still yields one byte. 300 gives 0xac 0x02: the low
    // seven bits with the continuation bit, then the remaining 2.
    do {
        char byte = static_cast<char>(value & 0x7f);
        value >>= 7;
        if (value != 0) byte = static_cast<char>(byte | 0x80);
        bytes.append(byte);
    } while (value != 0);
    return bytes;
}

QByteArray littleEndian32(quint32 value) {
    QByteArray bytes;
    for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
    return bytes;
}

// A header: its checksum over its size and body, its size, its body (type onwards).
QByteArray header(const QByteArray& body) {
    const QByteArray sized = vint(static_cast<quint64>(body.size())) + body;
    return littleEndian32(crc32(sized)) + sized;
}

constexpr quint64 headerHasExtraArea = 0x1;
constexpr quint64 headerHasData = 0x2;
constexpr quint64 fileIsFolder = 0x1;
constexpr quint64 fileHasChecksum = 0x4;
constexpr quint64 hostUnix = 1;
constexpr quint64 redirectionRecord = 5;
constexpr quint64 unixSymbolicLink = 1;
constexpr quint64 hardLink = 4;

}  // namespace

QByteArray storedRar5Archive(const QList<RarItem>& items) {
    // The length is given because the signature ends in a zero byte, which would otherwise be
    // taken for the end of the text.
    QByteArray archive("Rar!\x1a\x07\x01\x00", 8);
    archive += header(vint(1) + vint(0) + vint(0));  // the main header: no volumes, not solid
    for (const RarItem& item : items) {
        const QByteArray name = item.name.toUtf8();
        const bool isLink = item.kind == RarItem::Kind::symbolicLink || item.kind == RarItem::Kind::hardLink;
        const QByteArray data = item.kind == RarItem::Kind::file ? item.content : QByteArray();
        QByteArray extra;
        if (isLink) {
            const QByteArray target = item.target.toUtf8();
            const QByteArray record =
                vint(redirectionRecord) + vint(item.kind == RarItem::Kind::hardLink ? hardLink : unixSymbolicLink) +
                vint(0) + vint(static_cast<quint64>(target.size())) + target;
            extra = vint(static_cast<quint64>(record.size())) + record;
        }
        QByteArray body = vint(2);  // a file header
        // The data flag is set even for folders and links, so their data size is still written, as
        // 0. The extra size is written only with its own flag; a reader would misplace the later
        // fields if flags and fields disagreed.
        body += vint(headerHasData | (extra.isEmpty() ? 0 : headerHasExtraArea));
        if (!extra.isEmpty()) body += vint(static_cast<quint64>(extra.size()));
        body += vint(static_cast<quint64>(data.size()));
        // Octal Unix modes, file type included. A hard link keeps the mode of a regular file.
        quint64 mode = 0100644;
        if (item.kind == RarItem::Kind::folder) mode = 040755;
        if (item.kind == RarItem::Kind::symbolicLink) mode = 0120777;
        const bool checksum = item.kind == RarItem::Kind::file;
        body += vint((item.kind == RarItem::Kind::folder ? fileIsFolder : 0) | (checksum ? fileHasChecksum : 0));
        // The unpacked size equals the data size because nothing is compressed.
        body += vint(static_cast<quint64>(data.size())) + vint(mode);
        if (checksum) body += littleEndian32(crc32(data));
        body += vint(0);  // stored
        body += vint(hostUnix) + vint(static_cast<quint64>(name.size())) + name + extra;
        archive += header(body) + data;
    }
    archive += header(vint(5) + vint(0) + vint(0));  // the end of the archive
    return archive;
}

SmallFileSystem::SmallFileSystem(const QString& folder, int kilobytes) : folder_(folder) {
    QDir().mkpath(folder);
    // Mounting needs root. For other users the folder stays an ordinary one without the size
    // limit.
    if (::geteuid() != 0) return;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), folder});
    mounted_ = mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (!mounted_) return;
    QProcess umount;
    // The lazy option detaches the file system even while something in it is still open.
    umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    umount.waitForFinished(30000);
}
