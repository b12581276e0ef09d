/*
 * Lists, reads and extracts archives through libarchive on background workers, and hands the
 * results back through coroutines. Reading and extracting walk the headers once for a listing,
 * then open the archive again and compare each header they pass with that listing, so an entry is
 * chosen by its index in the first walk. Extraction fills a temporary folder through directory
 * descriptors, and the files are moved on from there. Failed system calls travel as WriteFailure
 * up to the worker's lambda, which turns them into ArchiveException. Worker and coroutine share an
 * ExtractionContact for progress and cancellation.
 */
#include "compression/libarchive_reader.h"

#include "compression/archive_extraction.h"
#include "compression/archive_failure.h"
#include "compression/libarchive_library.h"
#include "l10n/app_localizations.h"
#include "utils/state/run_in_background.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace {

using ArchiveHandle = std::unique_ptr<struct archive, LibArchiveReadFree>;

// The loaded library; every reader comes from openArchive, which loads it first.
const LibArchive& libArchiveApi() { return *libArchive(); }

// The text belongs to the reader, so it is copied into a QString while the reader is still open. A
// missing or empty text becomes "unknown error", so a message built from it is never blank.
QString libarchiveError(struct archive* reader) {
    const char* text = libArchiveApi().archive_error_string(reader);
    return text != nullptr && *text != '\0' ? QString::fromUtf8(text) : QStringLiteral("unknown error");
}

// What libarchive's words say of a failed read.
ArchiveFailure failureOf(struct archive* reader) {
    // Lower case on this side, because the words searched for below are all written in lower case.
    const QString text = libarchiveError(reader).toLower();
    const auto says = [&](std::initializer_list<const char*> words) {
        for (const char* word : words) {
            if (text.contains(QLatin1String(word))) return true;
        }
        return false;
    };
    // The tests run in order and the first match wins. The error number comes before the words, so
    // a full disk is recognised whatever the text says.
    if (libArchiveApi().archive_errno(reader) == ENOSPC) return {ArchiveFailureCause::diskFull, {}};
    if (says({"truncated", "premature end", "unexpected end"})) return {ArchiveFailureCause::truncated, {}};
    if (says({"encrypt", "password"})) return {ArchiveFailureCause::needsPassword, {}};
    if (says({"unrecognized archive format"})) return {ArchiveFailureCause::notAnArchive, {}};
    // Broad words such as "invalid" come after the more telling ones: a text with both "encrypt"
    // and "invalid" has already been answered as needing a password.
    if (says({"crc", "checksum", "damaged", "corrupt", "bad rar", "invalid"})) return {ArchiveFailureCause::damaged, {}};
    // Not every "unsupported" is a method: a damaged block reads as an unsupported header too.
    if (says({"compression method", "unsupported method", "unsupported compression"})) {
        return {ArchiveFailureCause::unsupportedMethod, {}};
    }
    // No cause is claimed when no word matched; the message still carries libarchive's own text.
    return {};
}

// Call it while the reader is alive: both the message and the cause are taken from it before the
// exception unwinds the stack and frees the handle.
[[noreturn]] void throwReadFailure(const QString& archiveFile, struct archive* reader) {
    throw ArchiveException(describeArchiveError(
        archiveFile, appText("archive.read.failed"_msg).arg(libarchiveError(reader)), {}, failureOf(reader)));
}

[[noreturn]] void throwChanged(const QString& archiveFile) {
    throw ArchiveException(appText("archive.read.changed"_msg).arg(archiveFile));
}

ArchiveHandle openArchive(const QString& archiveFile) {
    // This check must come before the first libArchiveApi(), which dereferences the library
    // pointer without looking.
    if (libArchive() == nullptr) {
        throw ArchiveException(appText("archive.read.failed"_msg).arg(libArchiveLoadError()));
    }
    ArchiveHandle reader(libArchiveApi().archive_read_new());
    if (!reader) throw ArchiveException(appText("archive.read.failed"_msg).arg(QStringLiteral("out of memory")));
    // Just these formats are registered and no decompression filter is, so a tar is read only when
    // it is not compressed.
    libArchiveApi().archive_read_support_format_rar(reader.get());
    libArchiveApi().archive_read_support_format_rar5(reader.get());
    libArchiveApi().archive_read_support_format_tar(reader.get());
    // The encoded name is a temporary that lives until the call returns. On failure the handle
    // frees the reader, after throwReadFailure has taken its text.
    if (libArchiveApi().archive_read_open_filename(reader.get(), QFile::encodeName(archiveFile).constData(),
                                                   64 * 1024) != ARCHIVE_OK) {
        throwReadFailure(archiveFile, reader.get());
    }
    return reader;
}

// The next entry, or none at the end.
struct archive_entry* nextEntry(struct archive* reader, const QString& archiveFile) {
    // The entry belongs to the reader, which reuses it: it is good until the next header is read
    // and must not be freed or kept by the caller.
    struct archive_entry* entry = nullptr;
    const int status = libArchiveApi().archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) return nullptr;
    // A warning (a name in an unexpected code page, say) still gives the entry.
    if (status == ARCHIVE_OK || status == ARCHIVE_WARN) return entry;
    throwReadFailure(archiveFile, reader);
}

// Prefers the UTF-8 form, which is null when libarchive cannot convert the name. The raw bytes are
// then decoded the way Qt decodes file names; with neither, the result is a null string.
QString utf8Text(const char* utf8, const char* raw) {
    if (utf8 != nullptr) return QString::fromUtf8(utf8);
    return raw != nullptr ? QFile::decodeName(raw) : QString();
}

// The entry as a listing names it: a folder without its trailing "/".
ArchiveEntry entryOf(struct archive_entry* header) {
    ArchiveEntry entry;
    // "textures/" and "textures//" both become "textures", while a lone "/" keeps its one
    // character. Both walks build their entries here, so the same header gives the same path each
    // time.
    entry.path =
        utf8Text(libArchiveApi().archive_entry_pathname_utf8(header), libArchiveApi().archive_entry_pathname(header));
    while (entry.path.size() > 1 && entry.path.endsWith(u'/')) entry.path.chop(1);
    entry.isFolder = libArchiveApi().archive_entry_filetype(header) == AE_IFDIR;
    // A hard link has no file type of its own, so it is known by its target name. Without that
    // test it would be taken for a file and extracted as one.
    entry.isLink = libArchiveApi().archive_entry_filetype(header) == AE_IFLNK ||
                   libArchiveApi().archive_entry_hardlink(header) != nullptr;
    return entry;
}

// Where the link points: for a symbolic link from its folder, for a hard link from the
// archive's top. None when the archive names no target.
std::optional<QString> linkTargetOf(struct archive_entry* header) {
    // Tested first, with the same call entryOf uses, so both agree on what a hard link is.
    if (libArchiveApi().archive_entry_hardlink(header) != nullptr) {
        return utf8Text(libArchiveApi().archive_entry_hardlink_utf8(header),
                        libArchiveApi().archive_entry_hardlink(header));
    }
    const char* raw = libArchiveApi().archive_entry_symlink(header);
    if (raw == nullptr) return std::nullopt;
    return utf8Text(libArchiveApi().archive_entry_symlink_utf8(header), raw);
}

// Entries keep the archive's order, because their positions serve as indexes in the second walk. A
// link without a target is still listed but gets no linkTargets record.
ArchiveListing readListing(const QString& archiveFile) {
    const ArchiveHandle reader = openArchive(archiveFile);
    ArchiveListing listing;
    while (struct archive_entry* header = nextEntry(reader.get(), archiveFile)) {
        const ArchiveEntry entry = entryOf(header);
        if (entry.isLink) {
            if (const std::optional<QString> target = linkTargetOf(header)) listing.linkTargets.insert(entry.path, *target);
        }
        listing.entries.append(entry);
    }
    return listing;
}

// The next entry of a second read, which must be the entry the listing named at that place:
// an archive that changed since it was listed is not trusted.
struct archive_entry* expectEntry(struct archive* reader, const QString& archiveFile, const ArchiveEntry& listed) {
    struct archive_entry* header = nextEntry(reader, archiveFile);
    // An archive that ends early counts as changed too. The returned header stays tied to the
    // reader, as with nextEntry.
    if (header == nullptr || entryOf(header) != listed) throwChanged(archiveFile);
    return header;
}

QByteArray readData(struct archive* reader, const QString& archiveFile) {
    QByteArray bytes;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = libArchiveApi().archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) return bytes;
        // A warning still comes with a usable block. ARCHIVE_FAILED and ARCHIVE_FATAL are lower
        // than ARCHIVE_WARN, so just those two end the read here.
        if (status < ARCHIVE_WARN) throwReadFailure(archiveFile, reader);
        // A sparse entry leaves holes of zeros.
        if (offset > bytes.size()) bytes.append(QByteArray(static_cast<qsizetype>(offset) - bytes.size(), '\0'));
        // With 10 bytes held and a block of 4 at offset 16, six zeros were appended first, and
        // this adds the block for 20 bytes in all. fromRawData does not copy, but replace does, so
        // the bytes are kept before libarchive reuses its buffer.
        bytes.replace(static_cast<qsizetype>(offset), static_cast<qsizetype>(size),
                      QByteArray::fromRawData(static_cast<const char*>(block), static_cast<qsizetype>(size)));
    }
}

// `wanted` holds indexes into `entries` in ascending order, and the contents come back in that
// order. With wanted {1, 3} the walk reads headers 0 to 3, takes data at 1 and 3, and stops before
// 4.
QList<QByteArray> readEntries(const QString& archiveFile, const QList<ArchiveEntry>& entries,
                              const QList<qsizetype>& wanted) {
    const ArchiveHandle reader = openArchive(archiveFile);
    QList<QByteArray> contents;
    qsizetype next = 0;
    for (qsizetype i = 0; i < entries.size() && next < wanted.size(); ++i) {
        expectEntry(reader.get(), archiveFile, entries[i]);
        // The header was compared all the same. Data left unread is skipped by libarchive when the
        // next header is asked for.
        if (wanted[next] != i) continue;
        contents.append(readData(reader.get(), archiveFile));
        ++next;
    }
    return contents;
}

// ---- Writing below the extraction folder ---------------------------------------------------------

// A failed write, answered with the path (relative to the extraction folder) and errno.
struct WriteFailure {
    // An errno value, either from a failed call or set here for a case of our own, such as
    // ECANCELED when the caller stopped waiting.
    int error;
    QString path;
};

// Sole owner of a file descriptor: it can be moved but not copied, since two owners would close
// the same number twice, and by then it might belong to another file.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // The source is left at -1, which its destructor ignores.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    // Closes it, answering close's result.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    // Negative means nothing to close. It is set to -1 by close() and by a move, so the destructor
    // does not close again.
    int fd_;
};

// Empty and "." segments go: "./a//b" gives "a" and "b". A path such as "." gives an empty list,
// which callers must check before they take the last segment.
QStringList segmentsOf(const QString& path) {
    QStringList segments;
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment != QLatin1String(".")) segments.append(segment);
    }
    return segments;
}

// The folder made of the first `count` segments below the root, created where missing when
// `create`; never through a link.
Descriptor openFolder(int rootFd, const QStringList& segments, qsizetype count, bool create, const QString& shown) {
    // A duplicate, because `current` is closed and replaced on the way down while the root must
    // stay open for later entries. With a count of 0 the duplicate itself is the answer.
    Descriptor current(::dup(rootFd));
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray name = QFile::encodeName(segments[i]);
        // EEXIST is no failure, as entries share their parent folders. Whether the thing there
        // really is a folder is left to the open below.
        if (create && ::mkdirat(current.get(), name.constData(), 0755) != 0 && errno != EEXIST) {
            throw WriteFailure{errno, shown};
        }
        // One segment per call: O_NOFOLLOW guards just the last part of a path, so opening "a/b"
        // at once would still follow a link at "a". A link or a file in a folder's place fails
        // here.
        Descriptor child(::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.get() < 0) throw WriteFailure{errno, shown};
        current = std::move(child);
    }
    return current;
}

// Makes room for a new file, link or hard link at `name`: what is there goes, unless it is a folder.
void clearPlace(int folderFd, const QByteArray& name, const QString& shown) {
    // Looks at the link itself, not at what it points to. If nothing can be found there, the call
    // that creates the new item reports any trouble.
    struct stat status {};
    if (::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISDIR(status.st_mode)) throw WriteFailure{EISDIR, shown};
    // Removes the name only: the target of a link, or a file's other hard-linked names, keep their
    // content. Opening and overwriting the old file would change those as well.
    if (::unlinkat(folderFd, name.constData(), 0) != 0) throw WriteFailure{errno, shown};
}

// pwrite may take less than it was given: of 100 bytes for offset 200, 60 written leaves 40 for
// offset 260. Gaps between blocks are never written, so they read back as zeros.
void writeAll(int fd, const char* data, size_t size, off_t offset, const QString& shown) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            // Interrupted before anything was written, so the same call is repeated unchanged.
            if (errno == EINTR) continue;
            throw WriteFailure{errno, shown};
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
}

void writeFile(struct archive* reader, const QString& archiveFile, struct archive_entry* header, int folderFd,
               const QByteArray& name, const QString& shown, const std::atomic<bool>& cancelled) {
    // Has to come first: O_EXCL below refuses a name that is still taken, for instance by an
    // earlier entry with the same path.
    clearPlace(folderFd, name, shown);
    // Readable and writable by the user whatever the archive says, so that it can be moved on.
    const mode_t mode = (libArchiveApi().archive_entry_perm(header) & 0777) | 0600;
    // The mode is the archive's permission bits plus read and write for the user, so 0444 becomes
    // 0644, less what the umask takes away. Set-user-id and similar bits are masked off.
    Descriptor file(::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.get() < 0) throw WriteFailure{errno, shown};
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        // Asked before each block, so a large file can be stopped midway. The partial file goes
        // with the temporary folder.
        if (cancelled) throw WriteFailure{ECANCELED, shown};
        const int status = libArchiveApi().archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) throwReadFailure(archiveFile, reader);
        writeAll(file.get(), static_cast<const char*>(block), size, static_cast<off_t>(offset), shown);
    }
    // A sparse entry may end in a hole.
    if (libArchiveApi().archive_entry_sparse_count(header) > 0 && libArchiveApi().archive_entry_size_is_set(header) &&
        ::ftruncate(file.get(), libArchiveApi().archive_entry_size(header)) != 0) {
        throw WriteFailure{errno, shown};
    }
    // After the last write and the truncation, since both would set the modification time to now.
    // UTIME_OMIT leaves the access time as it is.
    if (libArchiveApi().archive_entry_mtime_is_set(header)) {
        const struct timespec times[2] = {
            {0, UTIME_OMIT},
            {libArchiveApi().archive_entry_mtime(header), libArchiveApi().archive_entry_mtime_nsec(header)}};
        ::futimens(file.get(), times);
    }
    // Closed by hand because some file systems report a failed write only now, and the destructor
    // would drop that result.
    if (file.close() != 0) throw WriteFailure{errno, shown};
}

// Extracts the chosen entries of the archive below the folder; `onEntryDone` hears of each.
void extractChosen(const QString& archiveFile, const QList<ArchiveEntry>& entries, const QList<qsizetype>& chosen,
                   const QString& folder, const std::atomic<bool>& cancelled,
                   const std::function<void(int done)>& onEntryDone) {
    const ArchiveHandle reader = openArchive(archiveFile);
    const Descriptor root(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() < 0) throw WriteFailure{errno, folder};
    // Both the position in `chosen` and the number of entries done. `chosen` must ascend: with {5,
    // 2} the walk would pass 2 while waiting for 5 and end in throwChanged.
    qsizetype next = 0;
    for (qsizetype i = 0; i < entries.size() && next < chosen.size(); ++i) {
        if (cancelled) throw WriteFailure{ECANCELED, folder};
        struct archive_entry* header = expectEntry(reader.get(), archiveFile, entries[i]);
        if (chosen[next] != i) continue;
        ++next;
        const ArchiveEntry& entry = entries[i];
        const QStringList segments = segmentsOf(entry.path);
        // A path without segments names the extraction folder itself, so there is nothing to
        // create, but the entry still counts as done.
        if (!segments.isEmpty()) {
            if (entry.isFolder && !entry.isLink) {
                openFolder(root.get(), segments, segments.size(), true, entry.path);
            } else {
                // Parents are created here as well, because an archive may name "a/b.txt" before
                // "a" or never name "a" at all.
                const Descriptor parent = openFolder(root.get(), segments, segments.size() - 1, true, entry.path);
                const QByteArray name = QFile::encodeName(segments.last());
                if (!entry.isLink) {
                    writeFile(reader.get(), archiveFile, header, parent.get(), name, entry.path, cancelled);
                } else {
                    // Checked again: the entry read now is the one that is written.
                    const std::optional<QString> target = linkTargetOf(header);
                    // The listing's targets were checked before extraction began, so a missing or
                    // refused target at this point is answered as a changed archive.
                    if (!target || !staysInsideFolder(*target)) throwChanged(archiveFile);
                    clearPlace(parent.get(), name, entry.path);
                    const QByteArray targetName = QFile::encodeName(*target);
                    if (libArchiveApi().archive_entry_hardlink(header) != nullptr) {
                        // A hard link's target is resolved from the extraction root and must have
                        // been written earlier in this run. No folder is created for it, so a
                        // missing one ends in a WriteFailure.
                        const QStringList targetSegments = segmentsOf(*target);
                        if (targetSegments.isEmpty()) throw WriteFailure{EINVAL, entry.path};
                        const Descriptor targetFolder =
                            openFolder(root.get(), targetSegments, targetSegments.size() - 1, false, entry.path);
                        // With flags 0 a symbolic link at the target's name is linked itself and
                        // not followed.
                        if (::linkat(targetFolder.get(), QFile::encodeName(targetSegments.last()).constData(),
                                     parent.get(), name.constData(), 0) != 0) {
                            throw WriteFailure{errno, entry.path};
                        }
                    } else if (::symlinkat(targetName.constData(), parent.get(), name.constData()) != 0) {
                        throw WriteFailure{errno, entry.path};
                    }
                }
            }
        }
        // Runs on the worker's thread. With chosen {2, 5} it reports 1 after entry 2 and 2 after
        // entry 5.
        if (onEntryDone) onEntryDone(static_cast<int>(next));
    }
    if (next < chosen.size()) throwChanged(archiveFile);
}

// Tells the caller's thread of progress for as long as the caller waits, and tells the worker
// when it stopped waiting.
struct ExtractionContact {
    QMutex mutex;
    // Guarded by the mutex; null once the caller has stopped waiting, and posts are then dropped.
    QObject* receiver = nullptr;
    // Atomic because the worker polls it between blocks without taking the mutex.
    std::atomic<bool> cancelled{false};

    void post(std::function<void()> call) {
        const QMutexLocker lock(&mutex);
        // Posted under the lock, so the receiver cannot go away between the test and the call. The
        // queued call runs later, in the receiver's own thread.
        if (receiver != nullptr) QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    }
    void end() {
        const QMutexLocker lock(&mutex);
        receiver = nullptr;
        cancelled = true;
    }
};

// Ends the contact however the coroutine's frame goes: by a return, an exception, or being
// destroyed while it waits.
struct EndContactOnExit {
    std::shared_ptr<ExtractionContact> contact;
    ~EndContactOnExit() { contact->end(); }
};

}  // namespace

bool hasRarSignature(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = input.read(8);
    // The lengths are given because the signatures contain zero bytes, at which a plain C string
    // would end. A file shorter than its signature simply does not match.
    return head.startsWith(QByteArray("Rar!\x1a\x07\x00", 7)) || head.startsWith(QByteArray("Rar!\x1a\x07\x01\x00", 8));
}

QCoro::Task<ArchiveListing> LibArchiveReader::listArchive(QString archiveFile) {
    const QString archive = QFileInfo(archiveFile).absoluteFilePath();
    // The path is made absolute beforehand and captured by value, so the worker depends neither on
    // this frame nor on a later change of the working directory.
    auto listing = runInBackground([archive] { return readListing(archive); });
    ArchiveListing result = co_await listing;
    co_return result;
}

QCoro::Task<QList<ArchiveEntry>> LibArchiveReader::listFiles(QString archiveFile) {
    auto listing = listArchive(std::move(archiveFile));
    const ArchiveListing result = co_await listing;
    co_return result.entries;
}

QCoro::Task<QList<ArchiveReadFile>> LibArchiveReader::readEntriesInArchive(
    QString archiveFile, std::function<bool(const ArchiveEntry&)> filter) {
    const QString archive = QFileInfo(archiveFile).absoluteFilePath();
    auto listing = listArchive(archive);
    const ArchiveListing listed = co_await listing;
    QList<qsizetype> wanted;
    for (qsizetype i = 0; i < listed.entries.size(); ++i) {
        // An empty filter accepts every entry. Indexes are appended in ascending order, as
        // readEntries requires.
        if (!filter || filter(listed.entries[i])) wanted.append(i);
    }
    QList<ArchiveReadFile> files;
    if (wanted.isEmpty()) co_return files;
    auto reading = runInBackground(
        [archive, entries = listed.entries, wanted] { return readEntries(archive, entries, wanted); });
    const QList<QByteArray> contents = co_await reading;
    // The results carry no names here: the first belongs to the first accepted entry, and so on in
    // archive order.
    for (const QByteArray& bytes : contents) files.append(ArchiveReadFile{bytes});
    co_return files;
}

QCoro::Task<QList<ArchiveExtractedFile>> LibArchiveReader::extractEntriesInArchive(QString archiveFile,
                                                                                  QString destinationFolder,
                                                                                  ArchiveExtractOptions options) {
    const QString archive = QFileInfo(archiveFile).absoluteFilePath();
    auto listing = listArchive(archive);
    const ArchiveListing listed = co_await listing;
    ExtractionPlan plan = planExtraction(listed, destinationFolder, options);
    if (plan.selected.isEmpty()) co_return QList<ArchiveExtractedFile>{};
    // Refused before the temporary folder exists, so there is nothing to clean up.
    if (const std::optional<QString> reason = unsafeArchiveReason(listed, plan.relativeDestinations)) {
        throw archiveRefusal(archive, *reason);
    }

    plan.temporaryFolder = createExtractionFolder(archive);
    const QString temporaryFolder = plan.temporaryFolder;
    if (options.onPhaseChanged) options.onPhaseChanged(QStringLiteral("Extracting"));
    // Gives the posted progress calls a target in this thread. It must be declared before
    // endContact: locals are destroyed in reverse, so the contact ends before its receiver does.
    QObject progressReceiver;
    // Shared, because the worker may still be running, and polling `cancelled`, after this frame
    // is gone.
    auto contact = std::make_shared<ExtractionContact>();
    contact->receiver = &progressReceiver;
    const EndContactOnExit endContact{contact};
    std::function<void(int)> onEntryDone;
    if (options.onProgress) {
        const int total = static_cast<int>(plan.selected.size());
        onEntryDone = [contact, onProgress = options.onProgress, total](int done) {
            contact->post([onProgress, done, total] { onProgress(done, total); });
        };
    }
    try {
        // Everything is captured by value for the same reason: a reference into the frame could
        // dangle once the caller stops waiting.
        auto extracting = runInBackground([archive, entries = listed.entries, chosen = plan.selectedIndices,
                                           temporaryFolder, contact, onEntryDone] {
            try {
                extractChosen(archive, entries, chosen, temporaryFolder, contact->cancelled, onEntryDone);
            } catch (const WriteFailure& failure) {
                // These two errors carry a cause with the message; the others give the path and
                // the system's text alone. An ArchiveException from reading passes this handler
                // untouched.
                if (failure.error == ENOSPC || failure.error == ENAMETOOLONG) {
                    const ArchiveFailureCause cause =
                        failure.error == ENOSPC ? ArchiveFailureCause::diskFull : ArchiveFailureCause::nameTooLong;
                    throw ArchiveException(describeArchiveError(
                        archive, appText("archive.write.failed"_msg).arg(failure.path, QString::fromLocal8Bit(std::strerror(failure.error))),
                        {}, {cause, {}}, QFileInfo(temporaryFolder).absolutePath()));
                }
                throw ArchiveException(appText("archive.write.failed"_msg)
                                           .arg(failure.path, QString::fromLocal8Bit(std::strerror(failure.error))));
            }
        });
        co_await extracting;
    } catch (...) {
        // Whatever was written so far goes, whether reading or writing failed, and the original
        // exception continues to the caller.
        deleteExtractionFolder(temporaryFolder);
        throw;
    }
    // A quick extraction may end before this frame first waits, so its progress still sits in
    // the queue: the receiver goes with the frame and would take it along unseen.
    QCoreApplication::sendPostedEvents(&progressReceiver);
    // Plan and options are moved from here, so neither may be used afterwards.
    auto moving = moveExtractedEntries(std::move(plan), std::move(options));
    QList<ArchiveExtractedFile> extracted = co_await moving;
    co_return extracted;
}

// The co_return after the throw makes this a coroutine, so the exception is kept in the task and
// reaches the caller when it awaits, not from the call itself.
QCoro::Task<void> LibArchiveReader::createArchive(QString, QStringList) {
    throw ArchiveException(QStringLiteral("Archives are written through 7-Zip, not through this reader."));
    co_return;
}
