// Texts of the hull mods page: its title, grid and row menu.

#include "l10n/message_catalogue.h"

namespace {

// Names the hull mods page, its grouping choices, its columns and its folder command in English
// and Chinese. The prefix hullmodsPage keeps these keys apart from those starting with "hullmods."
// that serve the filters and card. Cost headings are cut short to suit a column: the card's "OP
// cost (Frigate)" is "OP (Frig)" here, and the Chinese drops the last character of the ship class.
// The Mod, Name and ID columns read the same in both languages, while the grouping choice Mod is
// translated, so the group and column rows cannot share one text.
const MessageTable hullmodsPageMessages("hullmodsPage",
                                        {
                                            // The same word in both languages.
                                            {"hullmodsPage.title", u"Hullmods", u"Hullmods"},
                                            {"hullmodsPage.groupNone", u"None", u"无"},
                                            {"hullmodsPage.groupMod", u"Mod", u"模组"},
                                            {"hullmodsPage.allHullmods", u"All Hullmods", u"全部舰插"},
                                            {"hullmodsPage.columnMod", u"Mod", u"Mod"},
                                            {"hullmodsPage.columnName", u"Name", u"Name"},
                                            {"hullmodsPage.columnId", u"ID", u"ID"},
                                            {"hullmodsPage.columnTech", u"Tech/Manufacturer", u"技术/制造商"},
                                            {"hullmodsPage.columnCostFrigate", u"OP (Frig)", u"OP（护卫）"},
                                            {"hullmodsPage.columnCostDest", u"OP (Dest)", u"OP（驱逐）"},
                                            {"hullmodsPage.columnCostCruiser", u"OP (Cru)", u"OP（巡洋）"},
                                            {"hullmodsPage.columnCostCapital", u"OP (Cap)", u"OP（主力）"},
                                            {"hullmodsPage.columnTier", u"Tier", u"等级"},
                                            {"hullmodsPage.columnTags", u"Tags", u"标签"},
                                            {"hullmodsPage.columnShort", u"Short Desc.", u"简述"},
                                            {"hullmodsPage.openDataFolder", u"Open hullmod data folder",
                                             u"打开舰插数据文件夹"},
                                        });

}  // namespace
