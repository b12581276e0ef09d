// Texts of reading and extracting archives: refusals of unsafe archives and what went wrong.

#include "l10n/message_catalogue.h"

namespace {

// The other archive.refuse rows are clauses made to fit "%2" of archive.refuse.message: in English
// they start in lower case, and in both languages they end with a full stop. With "a.zip" and the
// entry "../x" the English result is: Refusing to extract a.zip: the entry "../x" would be placed
// outside the target folder. Nothing was extracted. The Chinese message has no space after "%2"
// because its full-width stop already separates the sentences. Where a text takes two values, a
// single arg(a, b) replaces both in one pass; chained calls would treat a "%2" inside an entry
// name as a placeholder. The archive.failure rows are whole sentences with their own "Error:"
// prefix.
const MessageTable archiveMessages("archive", {
    {"archive.refuse.message", u"Refusing to extract %1: %2 Nothing was extracted.", u"拒绝解压 %1：%2未解压任何文件。"},
    {"archive.refuse.entryOutside", u"the entry \"%1\" would be placed outside the target folder.",
     u"条目“%1”会被放到目标文件夹之外。"},
    {"archive.refuse.destinationOutside", u"the path \"%1\" would be placed outside the target folder.",
     u"路径“%1”会被放到目标文件夹之外。"},
    {"archive.refuse.linkUnchecked", u"the link \"%1\" has a target that cannot be checked.",
     u"无法检查链接“%1”指向的目标。"},
    {"archive.refuse.linkOutside", u"the link \"%1\" points outside the archive (\"%2\").",
     u"链接“%1”指向压缩包之外（“%2”）。"},
    {"archive.refuse.linkShared", u"the link \"%1\" shares its place with another entry.",
     u"链接“%1”与另一个条目位于同一位置。"},
    {"archive.refuse.belowLink", u"the entry \"%1\" lies below the link \"%2\".", u"条目“%1”位于链接“%2”之下。"},
    {"archive.read.failed", u"Reading the archive failed: %1", u"读取压缩包失败：%1"},
    {"archive.read.changed", u"%1 changed while it was being read.", u"读取期间 %1 发生了变化。"},
    {"archive.write.failed", u"Could not write \"%1\": %2", u"无法写入“%1”：%2"},
    {"archive.failure.damaged", u"Error: The archive is damaged (a checksum or data error).",
     u"错误：压缩包已损坏（校验和或数据错误）。"},
    {"archive.failure.damagedEntry", u"Error: The archive is damaged: \"%1\" fails its checksum.",
     u"错误：压缩包已损坏：“%1”校验失败。"},
    {"archive.failure.truncated",
     u"Error: The archive ends early: it is incomplete, perhaps a download that was cut off.",
     u"错误：压缩包提前结束，文件不完整，可能是下载中断所致。"},
    {"archive.failure.diskFull", u"Error: The disk is full: there was no space left to extract the files.",
     u"错误：磁盘已满，没有空间解压文件。"},
    {"archive.failure.diskFullIn", u"Error: The disk is full: there was no space left in %1 to extract the files.",
     u"错误：磁盘已满，%1 中没有空间解压文件。"},
    {"archive.failure.refusedLink",
     u"Error: 7-Zip refused a link that points outside the archive (%1). Nothing of the archive was installed.",
     u"错误：7-Zip 拒绝了一个指向压缩包之外的链接（%1）。未安装该压缩包中的任何内容。"},
    {"archive.failure.nameTooLong",
     u"Error: A name in the archive is too long for this file system. Nothing of the archive was installed.",
     u"错误：压缩包中的某个名称过长，当前文件系统无法使用。未安装该压缩包中的任何内容。"},
    {"archive.failure.needsPassword", u"Error: The archive is encrypted and needs a password.",
     u"错误：压缩包已加密，需要密码。"},
    {"archive.failure.unsupportedMethod", u"Error: The archive uses a compression method that cannot be read here.",
     u"错误：压缩包使用了无法读取的压缩方式。"},
    {"archive.failure.outOfMemory", u"Error: There was not enough memory to extract the archive.",
     u"错误：内存不足，无法解压压缩包。"},
    {"archive.failure.unreadableFormat", u"Error: The file is a %1 archive, but it could not be read.",
     u"错误：该文件是 %1 压缩包，但无法读取。"},
});

}  // namespace
