// Texts of the About page.

#include "l10n/message_catalogue.h"

namespace {

// Constructing this one static object hands every English and Chinese pair of the About page to
// the shared catalogue before any page asks for a text. Nothing calls into the table afterwards:
// its name has internal linkage, so other code reaches a row only through its id, with text()
// choosing the column by the active language. The rows hold views of string literals, which live
// as long as the program, so keeping them without a copy is sound.
const MessageTable aboutMessages("about", {
    {"about.intro", u"%1 is a mod manager, launcher, and toolkit.\nIt is written in C++ with the Qt Widgets toolkit.",
     u"%1 是一个模组管理器、启动器和工具集。\n它使用 C++ 和 Qt Widgets 工具包编写。"},
    {"about.forumThread", u"Forum Thread", u"论坛帖子"},
    {"about.sourceCode", u"Source Code", u"源代码"},
    {"about.privacyPolicy", u"Privacy Policy", u"隐私政策"},
    {"about.privacyCollected",
     u"• If you choose to allow it, device information (e.g. OS and screen resolution), mod list, and %1 errors will be collected and uploaded to servers managed by %2. The information is associated with a randomly generated id and is used to fix bugs. Example of collected data: %3.",
     u"• 如果你选择允许，设备信息（例如操作系统和屏幕分辨率）、模组列表以及 %1 的错误会被收集并上传到由 %2 管理的服务器。这些信息与一个随机生成的 id 关联，用于修复错误。收集数据的示例：%3。"},
    {"about.privacyNotAllowed",
     u"• If you do not choose to allow this, %1 only uses the internet for obvious things like version checker updates, mod updates, downloading the Mod Catalog files, etc.",
     u"• 如果你不允许，%1 只会在显而易见的场合使用网络，例如版本检查器更新、模组更新、下载模组库文件等。"},
    {"about.privacyNoReports",
     u"• This build of %1 sends no crash or error reports: it has no report service, so nothing about your device, your mods or its errors is collected or uploaded, whatever the setting says.",
     u"• 此版本的 %1 不会发送任何崩溃或错误报告：它没有配置报告服务，因此无论设置如何，都不会收集或上传你的设备、模组或程序错误的任何信息。"},
    {"about.privacyInternet",
     u"• %1 only uses the internet for obvious things like version checker updates, mod updates, downloading the Mod Catalog files, etc.",
     u"• %1 只会在显而易见的场合使用网络，例如版本检查器更新、模组更新、下载模组库文件等。"},
    {"about.privacyNoPersonal",
     u"• No personal information is collected at any time. I don't know who you are, where you are, what your username is, etc.",
     u"• 任何时候都不会收集个人信息。我不知道你是谁、你在哪里、你的用户名是什么等等。"},
    {"about.aiDisclosure", u"AI Disclosure", u"AI 使用说明"},
    {"about.aiCatalog",
     u"• AI is used to help generate the Mod Catalog (which is a text file downloaded and displayed by %1) by sending the HTML content of forum pages. This is used for processing that would be very difficult without AI, such as:",
     u"• AI 通过发送论坛页面的 HTML 内容来帮助生成模组库（由 %1 下载并显示的一个文本文件）。它用于没有 AI 就很难完成的处理，例如："},
    {"about.aiCatalogMultiple", u"Detecting and extracting multiple mods on a single forum page.", u"在单个论坛页面上识别并提取多个模组。"},
    {"about.aiCatalogChangelogs", u"Changelogs on the forum page.", u"论坛页面上的更新日志。"},
    {"about.aiCatalogLinks",
     u"Detecting and categorizing a wider range of download links. Links that don't exist on the forum page are ignored (hallucination prevention).",
     u"识别更多种类的下载链接并加以分类。论坛页面上不存在的链接会被忽略（防止幻觉）。"},
    {"about.aiCatalogSummaries", u"Generating summaries of mods.", u"生成模组简介。"},
    {"about.aiWrite", u"• AI is used to help write %1.", u"• AI 被用于帮助编写 %1。"},
    {"about.aiContent", u"• AI is not sent mod content except that which is sent automatically while using it for coding.",
     u"• 除了在用 AI 编程时自动发送的内容外，不会向 AI 发送任何模组内容。"},
    {"about.aiNoService", u"• %1 itself does not use or contact any AI service.", u"• %1 本身不使用也不联系任何 AI 服务。"},
});

}  // namespace
