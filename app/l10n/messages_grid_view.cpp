// Texts of the data grid's own view and of its demo page in the widget gallery.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable gridViewMessages("grid_view", {
    // Shown in place of a row or header that could not be built.
    {"gridView.incoherentScreaming", u"Incoherent screaming", u"语无伦次的尖叫"},

    // The widget gallery's data grid demo: made-up ships of the game.
    {"gallery.grid.name", u"Name", u"名称"},
    {"gallery.grid.hullSize", u"Hull Size", u"船体尺寸"},
    {"gallery.grid.designType", u"Design Type", u"设计类型"},
    {"gallery.grid.fleetPoints", u"Fleet Points", u"舰队点数"},
    {"gallery.grid.cost", u"Cost", u"价格"},
    {"gallery.grid.maxSpeed", u"Max Speed", u"最大航速"},
    {"gallery.grid.description", u"Description", u"描述"},
    {"gallery.grid.descriptionText", u"A %1 in service with the %2.", u"%2麾下的一艘%1。"},
    {"gallery.grid.faction", u"Faction", u"势力"},
    {"gallery.grid.frigate", u"Frigate", u"护卫舰"},
    {"gallery.grid.destroyer", u"Destroyer", u"驱逐舰"},
    {"gallery.grid.cruiser", u"Cruiser", u"巡洋舰"},
    {"gallery.grid.capital", u"Capital Ship", u"主力舰"},
    {"gallery.grid.hegemony", u"Hegemony", u"霸主"},
    {"gallery.grid.triTachyon", u"Tri-Tachyon", u"速子科技"},
    {"gallery.grid.perseanLeague", u"Persean League", u"英仙座联盟"},
    {"gallery.grid.sindrianDiktat", u"Sindrian Diktat", u"辛达强权"},
    {"gallery.grid.luddicChurch", u"Luddic Church", u"卢德教会"},
    {"gallery.grid.independent", u"Independent", u"独立势力"},
});

}  // namespace
