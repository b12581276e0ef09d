// Texts of the shared tooltips and the game-style hover cards.

#include "l10n/message_catalogue.h"

namespace {

// Combines wording for game-style cards with sample texts for the widget gallery, under the
// prefixes "inGameTooltip." and "gallery.tooltips.". The design type has two forms: the label ends
// in a blank so that a value can follow directly, while the row form has none and leaves the gap
// to the layout. In placeholderNote %1 is a slot for the marker being explained, so filling in
// "%s" gives "Values shown as %s are placeholders". The %s in the sample description is such a
// marker and not a numbered slot; both languages must keep it. The overlong cutText sample has to
// stay long, or it would no longer show a text being cut off.
const MessageTable tooltipMessages("tooltips", {
    // The game's own words: shown in English in both languages.
    {"inGameTooltip.designTypeLabel", u"Design type: ", u"Design type: "},
    {"inGameTooltip.designTypeRow", u"Design type:", u"Design type:"},
    {"inGameTooltip.placeholderNote",
     u"Values shown as %1 are placeholders filled in by game code. Additional text may be entirely added by game code.",
     u"显示为 %1 的数值是由游戏代码填入的占位符。游戏代码还可能额外添加整段文字。"},

    // The widget gallery's samples.
    {"gallery.tooltips.textButton", u"Text tooltip", u"文字提示"},
    {"gallery.tooltips.textTooltip", u"Open the mods folder", u"打开模组文件夹"},
    {"gallery.tooltips.warningButton", u"Warning tooltip", u"警告提示"},
    {"gallery.tooltips.warningTooltip", u"This mod was made for an older game version and may not work.",
     u"此模组是为较旧的游戏版本制作的，可能无法正常运行。"},
    {"gallery.tooltips.framedButton", u"Framed tooltip", u"带框提示"},
    {"gallery.tooltips.gameButton", u"Game-style tooltip", u"游戏风格提示"},
    {"gallery.tooltips.imageButton", u"Image tooltip", u"图片提示"},
    {"gallery.tooltips.cutText", u"A mod name far too long to fit into its narrow column", u"一个过长而无法放进窄列中的模组名称"},
    {"gallery.tooltips.rainbow", u"Rainbow border", u"彩虹边框"},
    {"gallery.tooltips.modName", u"Nexerelin 0.11.2", u"Nexerelin 0.11.2"},
    {"gallery.tooltips.hoverRow", u"Hover over this row", u"将指针悬停在此行上"},
    {"gallery.tooltips.shipName", u"Onslaught", u"Onslaught"},
    {"gallery.tooltips.designType", u"Low Tech", u"Low Tech"},
    {"gallery.tooltips.section", u"DEFENSES", u"防御"},
    {"gallery.tooltips.hull", u"Hull integrity", u"船体结构"},
    {"gallery.tooltips.armor", u"Armor rating", u"装甲值"},
    {"gallery.tooltips.flux", u"Flux capacity", u"幅能容量"},
    {"gallery.tooltips.note", u"Before skills and hull mods", u"未计入技能和船插"},
    {"gallery.tooltips.speed", u"Top speed", u"最高速度"},
    {"gallery.tooltips.longLabel", u"Fighter bays and launch tubes in total", u"战机库与发射管总数"},
    {"gallery.tooltips.description", u"A heavily armoured battleship. Its shields absorb %s of the damage.",
     u"一艘重装甲战列舰。其护盾吸收 %s 的伤害。"},
});

}  // namespace
