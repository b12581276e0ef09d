/*
 * Opens libarchive with dlopen, fills a table of function pointers by name and hands the table out
 * only when it is whole. All access goes through one function-local static: the first use runs the
 * load, and later calls read the stored result. A failed load is stored as well, so it is not
 * tried again in the same run and its error text stays available.
 */
#include "compression/libarchive_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace {

struct LoadedLibArchive {
    LibArchive functions{};
    // Stays false on both failure paths, so a table with only some pointers filled in is not
    // handed out.
    bool complete = false;
    QString error;
};

LoadedLibArchive loadLibArchive() {
    LoadedLibArchive loaded;
    // The name the build linked against (its soname): never a path from outside.
    void* library = ::dlopen(HALYX_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        loaded.error = why != nullptr ? QString::fromLocal8Bit(why) : QStringLiteral(HALYX_LIBARCHIVE_SONAME);
        return loaded;
    }
    LibArchive& f = loaded.functions;
    bool all = true;
    // The type of `into` gives the cast its target, so each pointer takes the signature declared
    // in the header.
    const auto get = [&](const char* name, auto& into) {
        into = reinterpret_cast<std::remove_reference_t<decltype(into)>>(::dlsym(library, name));
        // `all` is still true only at the first missing function: with two missing, the error
        // names the first and the second leaves it unchanged.
        if (into == nullptr && all)
            loaded.error =
                QStringLiteral("%1 not found in %2").arg(QLatin1String(name), QLatin1String(HALYX_LIBARCHIVE_SONAME));
        all = all && into != nullptr;
    };
    get("archive_read_new", f.archive_read_new);
    get("archive_read_free", f.archive_read_free);
    get("archive_read_support_format_rar", f.archive_read_support_format_rar);
    get("archive_read_support_format_rar5", f.archive_read_support_format_rar5);
    get("archive_read_support_format_tar", f.archive_read_support_format_tar);
    get("archive_read_support_format_zip", f.archive_read_support_format_zip);
    get("archive_read_open_filename", f.archive_read_open_filename);
    get("archive_read_open_memory", f.archive_read_open_memory);
    get("archive_read_next_header", f.archive_read_next_header);
    get("archive_read_data", f.archive_read_data);
    get("archive_read_data_block", f.archive_read_data_block);
    get("archive_errno", f.archive_errno);
    get("archive_error_string", f.archive_error_string);
    get("archive_entry_filetype", f.archive_entry_filetype);
    get("archive_entry_hardlink", f.archive_entry_hardlink);
    get("archive_entry_hardlink_utf8", f.archive_entry_hardlink_utf8);
    get("archive_entry_symlink", f.archive_entry_symlink);
    get("archive_entry_symlink_utf8", f.archive_entry_symlink_utf8);
    get("archive_entry_pathname", f.archive_entry_pathname);
    get("archive_entry_pathname_utf8", f.archive_entry_pathname_utf8);
    get("archive_entry_perm", f.archive_entry_perm);
    get("archive_entry_size", f.archive_entry_size);
    get("archive_entry_size_is_set", f.archive_entry_size_is_set);
    get("archive_entry_sparse_count", f.archive_entry_sparse_count);
    get("archive_entry_mtime", f.archive_entry_mtime);
    get("archive_entry_mtime_is_set", f.archive_entry_mtime_is_set);
    get("archive_entry_mtime_nsec", f.archive_entry_mtime_nsec);
    // The library stays loaded for the rest of the run: its functions are kept.
    loaded.complete = all;
    return loaded;
}

const LoadedLibArchive& loadedLibArchive() {
    // The language lets one thread initialise a local static while others wait, so no lock is
    // needed.
    static const LoadedLibArchive loaded = loadLibArchive();
    return loaded;
}

}  // namespace

const LibArchive* libArchive() {
    const LoadedLibArchive& loaded = loadedLibArchive();
    return loaded.complete ? &loaded.functions : nullptr;
}

QString libArchiveLoadError() { return loadedLibArchive().error; }

void LibArchiveReadFree::operator()(struct archive* reader) const {
    // A null reader does not trigger a load. Any other must come from the loaded table, as the
    // result of libArchive() is dereferenced unchecked.
    if (reader != nullptr) libArchive()->archive_read_free(reader);
}
