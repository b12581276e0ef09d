// Texts of start-up, its first-frame notices, the close and the first-run set-up.

#include "l10n/message_catalogue.h"

namespace {

// Supplies two separate tables, one for messages around opening and closing the program and one
// for the guided set-up, each with its own name and matching key prefix. A row is key, English,
// Chinese, and a slot such as %1 has to appear in both languages or one of them loses the value.
// The reset notice puts its slot last, after a line break, so an error text of several lines can
// follow without cutting a sentence in two. In the update notice the slot is the version: "1.2.0"
// gives "Halyx was updated to 1.2.0!".
const MessageTable startupMessages("startup", {
    {"startup.settingsReset.title", u"Halyx Settings Reset", u"Halyx 设置已重置"},
    {"startup.settingsReset.text",
     u"Your Halyx settings have been reset.\nThis may be due to an update or a broken settings file.\n\nPlease check your settings. Your mods have not been affected.\n\n\nError: \n%1",
     u"你的 Halyx 设置已被重置。\n这可能是由于更新或设置文件损坏。\n\n请检查你的设置。你的模组没有受到影响。\n\n\n错误：\n%1"},
    {"startup.close", u"Close", u"关闭"},
    {"startup.linkPrompt.title", u"\"Install with Halyx\" link support", u"“使用 Halyx 安装”链接支持"},
    {"startup.linkPrompt.text",
     u"Enable support for \"Install with Halyx\" buttons on the forum?\nYou can always change this on the Settings page.",
     u"是否启用对论坛上“使用 Halyx 安装”按钮的支持？\n之后可随时在设置页面中更改。"},
    {"startup.linkPrompt.noThanks", u"No thanks", u"不用了"},
    {"startup.linkPrompt.enable", u"Enable", u"启用"},
    {"startup.postUpdate.text", u"Halyx was updated to %1!", u"Halyx 已更新到 %1！"},
    {"startup.postUpdate.viewChangelog", u"View Changelog", u"查看更新日志"},
    {"startup.closeWhileInstalling.title", u"Installation running", u"正在安装"},
    {"startup.closeWhileInstalling.text",
     u"A mod is being installed. Closing Halyx now may leave it half-installed.\n\nClose anyway?",
     u"正在安装模组。现在关闭 Halyx 可能导致安装不完整。\n\n仍要关闭吗？"},
});

// The step numbers are typed into the headings of both languages, so moving a step means
// renumbering each heading twice. The upTo and close texts are two halves around a number: with 3
// they read " (up to 3)" and "（最多保留3个）". The English half starts with a blank to part it from the
// words before it, and the Chinese measure word sits in the closing half because it must follow
// the number. The keepAll tooltip needs a limit for %1; the NoLimit one has no slot. The crash
// text lists what is sent and not sent, so it must change together with the report's contents.
const MessageTable onboardingMessages("onboarding", {
    {"onboarding.title", u"Setup", u"初始设置"},
    {"onboarding.closeTooltip", u"ಠ_ಠ", u"ಠ_ಠ"},
    {"onboarding.gameFolder.heading", u"1. Where is Starsector located?", u"1. 远行星号（Starsector）安装在哪里？"},
    {"onboarding.gameFolder.label", u"Game Location", u"游戏目录"},
    {"onboarding.gameFolder.hint", u"Select your game directory", u"选择你的游戏目录"},
    {"onboarding.gameFolder.browse", u"Browse…", u"浏览…"},
    {"onboarding.updates.heading", u"2. How do you want to handle mod updates?", u"2. 你希望如何处理模组更新？"},
    {"onboarding.updates.note1", u"This will only affect your mods when you update them.", u"这只会在你更新模组时生效。"},
    {"onboarding.updates.note2", u"No mods will be affected immediately.", u"不会立即影响任何模组。"},
    {"onboarding.updates.keepOne", u"Keep only one mod version", u"每个模组只保留一个版本"},
    {"onboarding.updates.keepOneTooltip", u"Installing or updating a mod will replace the previous version of it.",
     u"安装或更新模组时将替换其旧版本。"},
    {"onboarding.updates.keepAll", u"Keep all mod versions", u"保留所有模组版本"},
    {"onboarding.updates.keepAllNoLimitTooltip", u"Halyx will never automatically remove mod versions.",
     u"Halyx 永远不会自动删除模组版本。"},
    {"onboarding.updates.keepAllTooltip", u"Installing or updating a mod will remove all but the last %1 highest versions.",
     u"安装或更新模组时，只保留版本号最高的 %1 个版本，其余版本将被删除。"},
    {"onboarding.updates.upTo", u" (up to ", u"（最多保留"},
    {"onboarding.updates.close", u")", u"个）"},
    {"onboarding.crash.heading", u"3: Bug Reporting", u"3. 崩溃与错误报告"},
    {"onboarding.crash.text",
     u"Halyx can send crash/error reports to help me find and fix issues (it does actually help!).\nExample of a report: %1.\n\nNothing identifiable or personal is ever sent.\n\nSent: app version, mod list, basic PC info (screen resolution, OS, RAM...), randomly generated user ID, and crash details.\nNot sent: IP address, language, region, zip code, PC name, PC username, anything about other apps, etc.",
     u"Halyx 可以发送崩溃/错误报告，帮助我发现并修复问题（确实有帮助！）。\n报告示例：%1。\n\n绝不会发送任何可识别身份的个人信息。\n\n会发送：应用版本、模组列表、基本电脑信息（屏幕分辨率、操作系统、内存……）、随机生成的用户 ID 以及崩溃详情。\n不会发送：IP 地址、语言、地区、邮编、电脑名称、电脑用户名、其他应用的任何信息等。"},
    {"onboarding.crash.allow", u"Allow Reporting", u"允许发送报告"},
    {"onboarding.crash.deny", u"Keep Reporting Disabled", u"不发送报告"},
    {"onboarding.links.heading", u"4: One-Click Mod Install", u"4. 一键安装模组"},
    {"onboarding.links.text1",
     u"Halyx can handle 'Install with Halyx' links, allowing you to install mods with a single click from websites.",
     u"Halyx 可以处理“使用 Halyx 安装”链接，让你在网站上一键安装模组。"},
    {"onboarding.links.text2", u"You will be asked to confirm before any mod is downloaded.", u"下载任何模组之前都会请你确认。"},
    {"onboarding.links.enable", u"Enable one-click mod install", u"启用一键安装模组"},
    {"onboarding.links.noThanks", u"No thanks", u"暂不启用"},
    {"onboarding.hint", u"You can always change these on the Settings page later", u"以上选项之后都可以在设置页面中更改"},
    {"onboarding.back", u"Back", u"上一步"},
    {"onboarding.next", u"Next", u"下一步"},
    {"onboarding.finish", u"Finish", u"完成"},
});

}  // namespace
