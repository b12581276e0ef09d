// The VRAM estimator's selectors and reference parsers, as the estimator page and its debug
// panel name them.

#include "l10n/message_catalogue.h"

namespace {

// Describes two ways of choosing images and twelve sources of references, with a short caption and
// a longer explanation for each. Keys follow the pattern "vram.", then the kind, an identifier and
// the part; selectors call their caption "label" while parsers call it "name". The descriptions
// divide the ground between them: dataConfigJson leaves out settings.json, which settingsGraphics
// covers, and dataCsv leaves out the hull, weapon and portrait tables. If one parser's scope
// changes, its neighbour's text may need to change too. Frame animations and phase glows start
// from sprites already referenced, as when foo_00.png leads to foo_01.png. Paths and extensions
// stay untranslated because they name real files.
const MessageTable vramEstimatorMessages(
    "vramEstimator",
    {
        {"vram.selector.referenced.label", u"Selective Scan", u"选择性扫描"},
        {"vram.selector.referenced.description",
         u"Searches the mod's text files and code for image paths. More accurate than folder scan, but takes longer.",
         u"在模组的文本文件和代码中查找图片路径。比文件夹扫描更准确，但耗时更长。"},
        {"vram.selector.folderScan.label", u"Scan All (deprecated)", u"全部扫描（已弃用）"},
        {"vram.selector.folderScan.description",
         u"Counts every image in mod folders, even unused ones. Overestimates VRAM use.",
         u"统计模组文件夹中的每张图片，包括未使用的图片。会高估显存占用。"},
        {"vram.parser.ships.name", u"Ship hulls (.ship + ship_data.csv)", u"舰船船体（.ship + ship_data.csv）"},
        {"vram.parser.ships.description", u"Sprite paths referenced by .ship JSON files and ship_data.csv.",
         u".ship JSON 文件和 ship_data.csv 引用的贴图路径。"},
        {"vram.parser.weapons.name", u"Weapons (.wpn + .proj + weapon_data.csv)",
         u"武器（.wpn + .proj + weapon_data.csv）"},
        {"vram.parser.weapons.description",
         u"Sprite paths referenced by weapon JSON files, projectile JSON files, and weapon_data.csv.",
         u"武器 JSON 文件、弹丸 JSON 文件和 weapon_data.csv 引用的贴图路径。"},
        {"vram.parser.factions.name", u"Factions (.faction)", u"势力（.faction）"},
        {"vram.parser.factions.description", u"Logo, crest, and portrait paths referenced by .faction JSON files.",
         u".faction JSON 文件引用的标志、徽章和头像路径。"},
        {"vram.parser.portraits.name", u"Portraits (portraits.csv)", u"头像（portraits.csv）"},
        {"vram.parser.portraits.description", u"Portrait paths listed in data/characters/portraits/portraits.csv.",
         u"data/characters/portraits/portraits.csv 中列出的头像路径。"},
        {"vram.parser.settingsGraphics.name", u"settings.json graphics block", u"settings.json 的 graphics 部分"},
        {"vram.parser.settingsGraphics.description",
         u"Paths declared in data/config/settings.json under the graphics block.",
         u"data/config/settings.json 中 graphics 部分声明的路径。"},
        {"vram.parser.dataConfigJson.name", u"data/config JSON files", u"data/config 下的 JSON 文件"},
        {"vram.parser.dataConfigJson.description",
         u"Image paths found in JSON files under data/config/ (beyond settings.json).",
         u"在 data/config/ 下的 JSON 文件（settings.json 之外）中找到的图片路径。"},
        {"vram.parser.dataCsv.name", u"data/ CSV files", u"data/ 下的 CSV 文件"},
        {"vram.parser.dataCsv.description",
         u"Image paths found in any CSV under data/ beyond the hull, weapon, and portrait tables (e.g. mod-defined "
         u"campaign / world tables).",
         u"在 data/ 下除船体、武器和头像表之外的任何 CSV 中找到的图片路径（例如模组自定义的战役 / 世界表）。"},
        {"vram.parser.graphicslib.name", u"GraphicsLib maps (CSV + cache folder)",
         u"GraphicsLib 贴图（CSV + cache 文件夹）"},
        {"vram.parser.graphicslib.description",
         u"Map paths declared in the mod's GraphicsLib CSV, plus GraphicsLib mod's own cache/ folder. Kept "
         u"independently of base-sprite references.",
         u"模组的 GraphicsLib CSV 中声明的贴图路径，以及 GraphicsLib 模组自身的 cache/ "
         u"文件夹。与基础贴图的引用无关，单独保留。"},
        {"vram.parser.jarStrings.name", u"JAR string literals", u"JAR 字符串常量"},
        {"vram.parser.jarStrings.description",
         u"Path-like string literals in compiled classes of every .jar in the mod.",
         u"模组中每个 .jar 的已编译类里形似路径的字符串常量。"},
        {"vram.parser.javaSources.name", u"Loose .java sources", u"散装 .java 源文件"},
        {"vram.parser.javaSources.description", u"Path-like string literals in any .java source file in the mod.",
         u"模组中任何 .java 源文件里形似路径的字符串常量。"},
        {"vram.parser.frameAnimations.name", u"Frame animations", u"帧动画"},
        {"vram.parser.frameAnimations.description",
         u"Finds auto-loaded frame siblings of referenced sprites. When a weapon/effect references e.g. foo_00.png, "
         u"Starsector's engine also loads foo_01.png, foo_02.png, ... from the same folder.",
         u"查找被引用贴图的自动加载帧。当武器/特效引用例如 foo_00.png 时，远行星号的引擎还会从同一文件夹加载 "
         u"foo_01.png、foo_02.png……"},
        {"vram.parser.phaseGlows.name", u"Phase glows", u"相位辉光"},
        {"vram.parser.phaseGlows.description",
         u"Finds ship phase-glow siblings (e.g. foo_glow.png, foo_glow1.png) of referenced sprites. Starsector "
         u"auto-loads these from the same folder when the base ship sprite is referenced.",
         u"查找被引用贴图旁的舰船相位辉光图（例如 "
         u"foo_glow.png、foo_glow1.png）。引用基础舰船贴图时，远行星号会从同一文件夹自动加载它们。"},
    });

}  // namespace
