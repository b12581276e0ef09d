// Texts of the mod profiles: the profiles page, the profile and save cards, the activation
// dialog and the import of shared mod lists.

#include "l10n/message_catalogue.h"

namespace {

// Builds one constant table in which a row pairs a key with its English and Chinese text. The
// table has internal linkage and nothing here reads it, so its use rests on what its construction
// does. Placeholders bind by number, not position: with 1.2, Foo and 1.3,
// profiles.activate.versionSubstituted gives "Version 1.2 of "Foo" is not available, so 1.3 will
// be used instead.", while the Chinese names Foo first. Keep the numbers' meaning equal in both
// texts. Adjacent literals without a comma join into one text, so a stray comma would add a
// column. Before and After rows are halves of one sentence.
const MessageTable modProfilesMessages("profiles", {
    {"profiles.cancel", u"Cancel", u"取消"},
    {"profiles.unknownMod", u"Unknown Mod (%1)", u"未知模组（%1）"},
    {"profiles.unknownVersion", u"Unknown", u"未知"},

    {"profiles.activate.title", u"Activate '%1'?", u"启用“%1”？"},
    {"profiles.activate.identical", u"The new profile will be activated and is identical to your current profile.",
     u"将启用新的配置方案，它与你当前的配置方案完全相同。"},
    {"profiles.activate.changesHeading", u"Mods Being Enabled, Disabled, or Changing Version",
     u"将要启用、禁用或更换版本的模组"},
    {"profiles.activate.enabling", u"Enabling mod", u"启用模组"},
    {"profiles.activate.disabling", u"Disabling mod", u"禁用模组"},
    {"profiles.activate.swapping", u"Swapping version", u"更换版本"},
    {"profiles.activate.missingModsHeading", u"Missing Mods", u"缺失的模组"},
    {"profiles.activate.missingModTooltip", u"Missing Mod", u"缺失模组"},
    {"profiles.activate.modMissing", u"Mod \"%1\" is missing.", u"缺少模组“%1”。"},
    {"profiles.activate.missingVersionsHeading", u"Missing Versions", u"缺失的版本"},
    {"profiles.activate.versionSubstitutedTooltip", u"Version substituted", u"已替换版本"},
    {"profiles.activate.versionMissingTooltip", u"Version missing", u"缺少版本"},
    {"profiles.activate.versionSubstituted", u"Version %1 of \"%2\" is not available, so %3 will be used instead.",
     u"“%2”的 %1 版本不可用，将改用 %3。"},
    {"profiles.activate.versionNotAvailable", u"Version %1 of \"%2\" is not available.", u"“%2”的 %1 版本不可用。"},
    {"profiles.activate.copyMissing", u"Copy missing to clipboard", u"将缺失项复制到剪贴板"},
    {"profiles.activate.discardWarning", u"Missing mods will be discarded from your profile after activating.",
     u"启用后，缺失的模组将从你的配置方案中移除。"},
    {"profiles.activate.activate", u"Activate", u"启用"},
    {"profiles.activate.activateIgnoring", u"Activate (ignore missing mods)", u"启用（忽略缺失的模组）"},
    {"profiles.activate.backUpAndActivate", u"Back up Profile & Activate", u"备份配置方案并启用"},

    {"profiles.interrupted.title", u"Profile activation interrupted", u"配置方案启用被中断"},
    {"profiles.interrupted.text",
     u"Activating profile \"%1\" was interrupted. Some of its mods are enabled, some of the previous ones are "
     u"still enabled, and the game would load mods of both.\n\nFinish activating the profile, or go back to the "
     u"mods that were enabled before?",
     u"启用配置方案“%1”的过程被中断。它的部分模组已启用，之前的部分模组仍处于启用状态，游戏会同时加载两者的模组。\n\n"
     u"要完成启用该配置方案，还是恢复到之前启用的模组？"},
    {"profiles.interrupted.finish", u"Finish activating", u"完成启用"},
    {"profiles.interrupted.goBack", u"Go back", u"恢复原状"},
    {"profiles.interrupted.failed",
     u"The mods could not all be changed; see the log. You will be asked again at the next start.",
     u"部分模组未能更改，详情请查看日志。下次启动时会再次询问你。"},

    {"profiles.card.level", u"Level %1", u"等级 %1"},
    {"profiles.card.modCount", u"%1 mods", u"%1 个模组"},
    {"profiles.card.dateMissing", u"(date missing)", u"（缺少日期）"},
    {"profiles.card.datesTooltip", u"Created: %1\nLast modified: %2", u"创建于：%1\n最后修改：%2"},
    {"profiles.card.name", u"Name", u"名称"},
    {"profiles.card.duplicate", u"Duplicate profile", u"复制配置方案"},
    {"profiles.card.copy", u"Copy mod profile to clipboard", u"将模组配置方案复制到剪贴板"},
    {"profiles.card.delete", u"Delete profile", u"删除配置方案"},
    {"profiles.card.openSaveFolder", u"Open save folder", u"打开存档文件夹"},
    {"profiles.card.enable", u"Enable", u"启用"},
    {"profiles.card.enabled", u"Enabled", u"已启用"},
    {"profiles.card.gameRunning", u"Game is running", u"游戏正在运行"},
    {"profiles.card.createProfile", u"Create Profile", u"创建配置方案"},
    {"profiles.card.createProfileTooltip", u"Creates a profile based on this save's last-used mods.",
     u"根据此存档最近使用的模组创建配置方案。"},
    {"profiles.card.deleteTitle", u"Delete profile?", u"删除配置方案？"},
    {"profiles.card.deleteText", u"Are you sure you want to delete profile '%1'?", u"确定要删除配置方案“%1”吗？"},
    {"profiles.card.deleteButton", u"Delete", u"删除"},
    {"profiles.card.modNotFound", u"Mod not found", u"未找到模组"},
    {"profiles.card.versionNotFound", u"Version %1 not found for %2. You have %3 installed.",
     u"未找到 %2 的 %1 版本。你已安装的是 %3。"},

    {"profiles.page.title", u"Mod Profiles", u"模组配置方案"},
    {"profiles.page.info",
     u"Mod profiles are a way to quickly switch between different mods, including specific versions.\n"
     u"When one is enabled, any mods you change will update the profile as well.\n\n\n"
     u"You can also generate profiles from your saves.",
     u"模组配置方案可以让你在不同的模组组合（包括特定版本）之间快速切换。\n"
     u"启用某个配置方案后，你对模组所做的任何更改也会同步到该配置方案。\n\n\n"
     u"你还可以根据存档生成配置方案。"},
    {"profiles.page.ok", u"OK", u"确定"},
    {"profiles.page.error", u"Error: %1", u"错误：%1"},
    {"profiles.page.import", u"Import", u"导入"},
    {"profiles.page.importTooltip", u"Import a shared mod Profile from clipboard", u"从剪贴板导入分享的模组配置方案"},
    {"profiles.page.newProfile", u"New Profile", u"新建配置方案"},
    {"profiles.page.newProfileTooltip", u"Creates a new profile using your current mods.\nDoes not set it to active.",
     u"用当前的模组新建一个配置方案。\n不会将其设为当前配置方案。"},
    {"profiles.page.helpTitle", u"Sharing Mod Profiles", u"分享模组配置方案"},
    {"profiles.page.helpNothingFound", u"No valid mod profile was found on your clipboard.",
     u"剪贴板中没有找到有效的模组配置方案。"},
    {"profiles.page.helpStep1Before", u"1. Export a profile by clicking the", u"1. 点击模组配置方案上的"},
    {"profiles.page.helpStep1After", u"Copy button on a Mod Profile.", u"复制按钮，导出配置方案。"},
    {"profiles.page.helpStep2", u"2. Paste the text to another Halyx user.", u"2. 把文本粘贴给其他 Halyx 用户。"},
    {"profiles.page.helpStep3Before", u"3. They may click", u"3. 对方点击"},
    {"profiles.page.helpStep3After", u"Import Profile to use your profile.", u"导入配置方案，即可使用你的配置方案。"},
    {"profiles.page.saveGames", u"Save Games", u"存档"},
    {"profiles.page.refreshSaves", u"Reread from Saves folder", u"从存档文件夹重新读取"},
    {"profiles.page.clipboardEmpty", u"Clipboard is empty", u"剪贴板为空"},
    {"profiles.page.overwritten", u"Successfully overwritten profile: %1", u"已覆盖配置方案：%1"},
    {"profiles.page.imported", u"Successfully imported profile: %1", u"已导入配置方案：%1"},
    {"profiles.page.importFailed", u"Failed to import profile: %1", u"导入配置方案失败：%1"},

    {"profiles.conflict.title", u"Profile Already Exists", u"配置方案已存在"},
    {"profiles.conflict.importAsCopy", u"Import as Copy", u"作为副本导入"},
    {"profiles.conflict.overwrite", u"Overwrite Existing", u"覆盖现有配置方案"},
    {"profiles.conflict.unable", u"Unable to import profile '%1'.", u"无法导入配置方案“%1”。"},
    {"profiles.conflict.sameWhat", u"A profile with the same %1 already exists.", u"已存在相同%1的配置方案。"},
    {"profiles.conflict.sameId", u"ID (name: '%1')", u" ID（名称：“%1”）"},
    {"profiles.conflict.mod", u"Mod", u"模组"},
    {"profiles.conflict.existing", u"Existing", u"现有"},
    {"profiles.conflict.imported", u"Imported", u"导入"},
    {"profiles.conflict.identical", u"Both profiles are identical.", u"两个配置方案完全相同。"},
});

}  // namespace
