// Texts of the ship blueprint: its backgrounds, toolbar, menu and hover cards.

#include "l10n/message_catalogue.h"

namespace {

// Supplies fixed texts, none with a placeholder, as rows of key, English and Chinese. The key
// shipBlueprint.background is a row of its own, the label before the choice, and also the prefix
// of the background names, so a key must be matched whole. Showing and animating are worded as
// separate options for shields and for engines. Among the slot texts, those ending in a colon are
// prefixes for a value joined on afterwards: the English keeps a trailing space, so "Type: " and
// "Turret" would read "Type: Turret", while the Chinese full-width colon needs none. Hardpoint,
// Turret and Station Module stand alone as complete texts.
const MessageTable shipBlueprintMessages(
    "shipBlueprint", {
                         {"shipBlueprint.background.transparent", u"Transparent", u"透明"},
                         {"shipBlueprint.background.black", u"Black", u"黑色"},
                         {"shipBlueprint.background.darkGrey", u"Dark grey", u"深灰"},
                         {"shipBlueprint.background.lightGrey", u"Light grey", u"浅灰"},
                         {"shipBlueprint.background.white", u"White", u"白色"},
                         {"shipBlueprint.background.darkBlue", u"Dark blue", u"深蓝"},
                         {"shipBlueprint.background.darkRed", u"Dark red", u"深红"},
                         {"shipBlueprint.background.space1", u"Space 1", u"星空 1"},
                         {"shipBlueprint.background.space2", u"Space 2", u"星空 2"},
                         {"shipBlueprint.background.space3", u"Space 3", u"星空 3"},
                         {"shipBlueprint.background.space4", u"Space 4", u"星空 4"},
                         {"shipBlueprint.background.space5", u"Space 5", u"星空 5"},
                         {"shipBlueprint.background.space6", u"Space 6", u"星空 6"},
                         {"shipBlueprint.background.galatia", u"Galatia", u"Galatia"},
                         {"shipBlueprint.background.hyperspace", u"Hyperspace", u"超空间"},
                         {"shipBlueprint.background.hyperspaceCool", u"Hyperspace (cool)", u"超空间（冷色）"},
                         {"shipBlueprint.background", u"Background: ", u"背景："},
                         {"shipBlueprint.moreOptions", u"More options", u"更多选项"},
                         {"shipBlueprint.animateShields", u"Animate shields", u"护盾动画"},
                         {"shipBlueprint.animateEngines", u"Animate engines", u"引擎动画"},
                         {"shipBlueprint.resetZoom", u"Reset zoom", u"重置缩放"},
                         {"shipBlueprint.showBounds", u"Show bounds", u"显示边界"},
                         {"shipBlueprint.showModules", u"Show modules", u"显示组件"},
                         {"shipBlueprint.showMounts", u"Show mounts", u"显示挂载"},
                         {"shipBlueprint.showArcs", u"Show arcs", u"显示弧角"},
                         {"shipBlueprint.showWeapons", u"Show built-in weapons", u"显示内置武器"},
                         {"shipBlueprint.showDecorativeWeapons", u"Show decorative weapons", u"显示装饰武器"},
                         {"shipBlueprint.showEngineGlow", u"Show engine glow", u"显示引擎光效"},
                         {"shipBlueprint.showShields", u"Show shields", u"显示护盾"},
                         {"shipBlueprint.slot.builtIn", u"Built-in: ", u"内置："},
                         {"shipBlueprint.slot.stationModule", u"Station Module", u"空间站模块"},
                         {"shipBlueprint.slot.module", u"Module: ", u"模块："},
                         {"shipBlueprint.slot.hardpoint", u"Hardpoint", u"固定炮位"},
                         {"shipBlueprint.slot.turret", u"Turret", u"旋转炮塔"},
                         {"shipBlueprint.slot.type", u"Type: ", u"类型："},
                         {"shipBlueprint.slot.arc", u"Arc: ", u"弧度："},
                         {"shipBlueprint.slot.angle", u"Angle: ", u"角度："},
                     });

}  // namespace
