#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <QString>

// libarchive's functions that Halyx calls, loaded the first time one is needed. Only RAR
// archives and the jar scan of the VRAM estimate read through libarchive, and the library with
// what it brings (XML, crypto, ACL and compression libraries) cost every start a millisecond
// before main; now a start that reads no RAR never loads it. Each member has the name and the
// type of the function it points to.
struct LibArchive {
    decltype(&::archive_read_new) archive_read_new;
    decltype(&::archive_read_free) archive_read_free;
    decltype(&::archive_read_support_format_rar) archive_read_support_format_rar;
    decltype(&::archive_read_support_format_rar5) archive_read_support_format_rar5;
    decltype(&::archive_read_support_format_tar) archive_read_support_format_tar;
    decltype(&::archive_read_support_format_zip) archive_read_support_format_zip;
    decltype(&::archive_read_open_filename) archive_read_open_filename;
    decltype(&::archive_read_open_memory) archive_read_open_memory;
    decltype(&::archive_read_next_header) archive_read_next_header;
    decltype(&::archive_read_data) archive_read_data;
    decltype(&::archive_read_data_block) archive_read_data_block;
    decltype(&::archive_errno) archive_errno;
    decltype(&::archive_error_string) archive_error_string;
    decltype(&::archive_entry_filetype) archive_entry_filetype;
    decltype(&::archive_entry_hardlink) archive_entry_hardlink;
    decltype(&::archive_entry_hardlink_utf8) archive_entry_hardlink_utf8;
    decltype(&::archive_entry_symlink) archive_entry_symlink;
    decltype(&::archive_entry_symlink_utf8) archive_entry_symlink_utf8;
    decltype(&::archive_entry_pathname) archive_entry_pathname;
    decltype(&::archive_entry_pathname_utf8) archive_entry_pathname_utf8;
    decltype(&::archive_entry_perm) archive_entry_perm;
    decltype(&::archive_entry_size) archive_entry_size;
    decltype(&::archive_entry_size_is_set) archive_entry_size_is_set;
    decltype(&::archive_entry_sparse_count) archive_entry_sparse_count;
    decltype(&::archive_entry_mtime) archive_entry_mtime;
    decltype(&::archive_entry_mtime_is_set) archive_entry_mtime_is_set;
    decltype(&::archive_entry_mtime_nsec) archive_entry_mtime_nsec;
};

// The loaded functions, or null when the library or one of its functions cannot be loaded
// (libArchiveLoadError() says why). Loaded once, from any thread.
const LibArchive* libArchive();
QString libArchiveLoadError();

// Frees a reader through the loaded library: the deleter of an owning pointer.
struct LibArchiveReadFree {
    void operator()(struct archive* reader) const;
};
