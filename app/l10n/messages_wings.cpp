// Texts of the fighter wing card.

#include "l10n/message_catalogue.h"

namespace {

// Pairs each text key of the wing card with its English and its Chinese wording, in that order, in
// a constant table built at program start. The keys share one prefix, so they stay apart from
// other texts. The mod label carries its own separator: a colon and a space in English, a
// full-width colon alone in Chinese.
const MessageTable wingsMessages("wings", {
                                              {"wings.card.data", u"Wing data", u"联队数据"},
                                              {"wings.card.role", u"Role", u"定位"},
                                              {"wings.card.fleetPoints", u"Fleet points", u"舰队点数"},
                                              {"wings.card.opCost", u"OP cost", u"OP 消耗"},
                                              {"wings.card.numCraft", u"Number of craft", u"战机数量"},
                                              {"wings.card.tier", u"Tier", u"等级"},
                                              {"wings.card.rarity", u"Rarity", u"稀有度"},
                                              {"wings.card.refit", u"Refit time", u"整备时间"},
                                              // Followed at once by the mod's name.
                                              {"wings.card.mod", u"Mod: ", u"Mod："},
                                              {"wings.card.ship", u"Ship", u"舰船"},
                                          });

}  // namespace
