// Texts of the log analyser page. What it copies to the clipboard stays English.

#include "l10n/message_catalogue.h"

namespace {

// The log analyser's labels, notices and loading phrases enter the catalogue here as the static
// object is built, and are later looked up one id at a time. Several rows are fragments to be
// joined with a value, not whole sentences, so their spaces and colons are part of the layout.
// Renaming or dropping a row still compiles, but a lookup under the old id then shows the id
// itself on the page.
const MessageTable brannixMessages("brannix", {
    {"brannix.loadMyLog", u"Load my log", u"加载我的日志"},
    {"brannix.copyAll", u"Copy all", u"全部复制"},
    {"brannix.openLogFile", u"Open Log File", u"打开日志文件"},
    {"brannix.uploadLogFile", u"Upload log file", u"选择日志文件"},
    {"brannix.pickTitle", u"Choose a log file", u"选择日志文件"},
    {"brannix.dropHere", u"Drop starsector.log here", u"将 starsector.log 拖放到此处"},
    {"brannix.orPaste", u"or control-v to paste", u"或按 Ctrl+V 粘贴"},
    {"brannix.windowsLabel", u"Windows: ", u"Windows："},
    {"brannix.macLabel", u"MacOS: ", u"MacOS："},
    {"brannix.linuxLabel", u"Linux: ", u"Linux："},
    {"brannix.nothingUploaded", u"Nothing is ever uploaded. All processing is done on your computer.",
     u"不会上传任何内容。所有处理都在你的电脑上完成。"},
    {"brannix.system", u"System", u"系统"},
    {"brannix.copy", u"Copy", u"复制"},
    {"brannix.copyLessInfo", u"Copy (less info)", u"复制（精简信息）"},
    {"brannix.popup", u"Popup", u"弹出窗口"},
    {"brannix.starsectorLabel", u"Starsector: ", u"远行星号："},
    {"brannix.jreLabel", u"JRE: ", u"JRE："},
    {"brannix.osLabel", u"OS: ", u"操作系统："},
    {"brannix.notFound", u"Not found in log.", u"日志中未找到。"},
    {"brannix.mods", u"Mods (%1)", u"模组（%1）"},
    {"brannix.mayBeIncomplete",
     u"This list may be incomplete.\n\"Running with the following mods\" block not found in log.",
     u"此列表可能不完整。\n日志中未找到“Running with the following mods”段落。"},
    {"brannix.pastedLog", u"log", u"日志"},
    {"brannix.chippedIn", u" chipped in ", u" 解析用时 "},
    {"brannix.milliseconds", u"ms", u" 毫秒"},
    {"brannix.errors", u"Errors (%1)", u"错误（%1）"},
    {"brannix.errorsFiltered", u"Errors (%1/%2)", u"错误（%1/%2）"},
    {"brannix.filter", u"Filter...", u"筛选……"},
    {"brannix.clearFilter", u"Clear", u"清除"},
    {"brannix.loading.thinking", u"thinking...", u"思考中……"},
    {"brannix.loading.processing", u"processing...", u"处理中……"},
    {"brannix.loading.parsing", u"parsing...", u"解析中……"},
    {"brannix.loading.pondering", u"pondering the log", u"琢磨日志中"},
    {"brannix.loading.chipping", u"chipping...", u"切分中……"},
    {"brannix.loading.breakingDown", u"breaking logs down...", u"拆解日志中……"},
    {"brannix.loading.analyzing", u"analyzing...", u"分析中……"},
    {"brannix.loading.analysing", u"analysing...", u"剖析中……"},
    {"brannix.loading.spinning", u"spinning...", u"转圈中……"},
    {"brannix.loading.pleaseWait", u"please wait...", u"请稍候……"},
    {"brannix.loading.pleaseHold", u"please hold...", u"请稍等……"},
});

}  // namespace
