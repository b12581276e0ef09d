// Texts of the colour themes: problems of the user themes file, colour errors, background styles.

#include "l10n/message_catalogue.h"

namespace {

// Gives the wording for failures in reading user themes and for the names of the background
// styles. Messages nest: entryFailed takes the theme's name as %1 and a reason as %2, so an entry
// "Dusk" with the wrong JSON type can read: Couldn't load "Dusk": The entry isn't a JSON object.
// One and two missing members have separate keys because English changes from "is" to "are" and
// the second needs a third slot. The file name, "themes", true and false stay the same in Chinese,
// since users must find or type them exactly so. The file name is spelt out in both languages of
// two messages, so a rename touches four literals.
const MessageTable themesMessages("themes", {
    {"themes.userThemes.unreadable", u"Couldn't read halyx_themes-v1.json. It isn't valid JSON.",
     u"无法读取 halyx_themes-v1.json。它不是有效的 JSON。"},
    {"themes.userThemes.noThemesSection", u"halyx_themes-v1.json has no \"themes\" section.",
     u"halyx_themes-v1.json 中没有 \"themes\" 部分。"},
    {"themes.userThemes.memberMissing", u"Couldn't load \"%1\": %2 is missing.", u"无法加载 \"%1\"：缺少 %2。"},
    {"themes.userThemes.membersMissing", u"Couldn't load \"%1\": %2 and %3 are missing.",
     u"无法加载 \"%1\"：缺少 %2 和 %3。"},
    {"themes.userThemes.entryFailed", u"Couldn't load \"%1\": %2", u"无法加载 \"%1\"：%2"},
    {"themes.userThemes.entryNotObject", u"The entry isn't a JSON object.", u"该条目不是 JSON 对象。"},
    {"themes.userThemes.notText", u"\"%1\" must be a text in quotes.", u"\"%1\" 必须是字符串（用英文双引号括起）。"},
    {"themes.userThemes.notBoolean", u"\"%1\" must be true or false.", u"\"%1\" 必须是 true 或 false。"},
    {"themes.userThemes.colorNotText", u"\"%1\" must be a colour text such as \"#1080D6\".",
     u"\"%1\" 必须是颜色字符串，例如 \"#1080D6\"。"},
    {"themes.userThemes.badColor", u"\"%1\" isn't a hex colour: \"%2\"", u"\"%1\" 不是十六进制颜色：\"%2\""},
    {"themes.color.notHex", u"\"%1\" isn't a hex colour.", u"\"%1\" 不是十六进制颜色。"},
    {"themes.palette.displayName", u"Palette", u"调色板"},
    {"themes.backgroundStyle.motes", u"Motes", u"微尘"},
    {"themes.backgroundStyle.starfield", u"Starfield", u"星空"},
    {"themes.backgroundStyle.nebula", u"Nebula", u"星云"},
    {"themes.backgroundStyle.constellation", u"Constellation", u"星座"},
    {"themes.backgroundStyle.embers", u"Embers", u"余烬"},
    {"themes.backgroundStyle.aurora", u"Aurora", u"极光"},
    {"themes.backgroundStyle.rain", u"Rain", u"雨"},
    {"themes.backgroundStyle.radar", u"Radar", u"雷达"},
    {"themes.backgroundStyle.circuitry", u"Circuitry", u"电路"},
});

}  // namespace
