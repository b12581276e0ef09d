// Texts of the ship system card.

#include "l10n/message_catalogue.h"

namespace {

// Pairs each label of the card with its English and Chinese wording under a "shipSystems.card."
// key; the figures themselves are not part of the rows. The labels carry no number slots, so a
// value has to be placed beside its label rather than filled into it. The trailing space in the
// English mod label is part of the text: without it a mod called Nexerelin would read
// "Mod:Nexerelin". The Chinese label ends in a full-width colon, which brings its own spacing and
// needs no blank after it.
const MessageTable shipSystemsMessages("shipSystems",
                                       {
                                           {"shipSystems.card.data", u"System data", u"系统数据"},
                                           {"shipSystems.card.fluxUse", u"Flux per use", u"每次使用幅能"},
                                           {"shipSystems.card.fluxPerSecond", u"Flux per second", u"每秒幅能"},
                                           {"shipSystems.card.maxUses", u"Max uses", u"最大使用次数"},
                                           {"shipSystems.card.regen", u"Regen", u"回复速率"},
                                           {"shipSystems.card.cooldown", u"Cooldown", u"冷却时间"},
                                           {"shipSystems.card.type", u"Type", u"类型"},
                                           {"shipSystems.card.toggle", u"Toggle", u"切换"},
                                           {"shipSystems.card.phaseCloak", u"Phase cloak", u"相位隐身"},
                                           {"shipSystems.card.yes", u"Yes", u"是"},
                                           // Followed at once by the mod's name.
                                           {"shipSystems.card.mod", u"Mod: ", u"Mod："},
                                           {"shipSystems.card.description", u"Description", u"Description"},
                                       });

}  // namespace
