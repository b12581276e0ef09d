// Texts of failed file writes: a file kept read-only, Halyx's own files that cannot be saved.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable filesMessages("files", {
    {"files.readOnly", u"%1 is read-only", u"%1 是只读文件"},
    {"files.cannotSave.title", u"Halyx can't save your changes", u"Halyx 无法保存你的更改"},
    {"files.cannotSave.text",
     u"Halyx could not write to the folder %1:\n%2\n\nYour changes may be lost when Halyx closes. Make sure the folder and its files can be written and the disk has free space.",
     u"Halyx 无法写入文件夹 %1：\n%2\n\n你的更改可能会在 Halyx 关闭时丢失。请确保该文件夹及其中的文件可写，并且磁盘有剩余空间。"},
});

}  // namespace
