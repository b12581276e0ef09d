// Texts of the VRAM estimator page, its charts, progress panel, breakdown and explanation
// dialogs and debug panel, and of the mods page's VRAM cell and group summaries.

#include "l10n/message_catalogue.h"

namespace {

// Contains three tables: the page's working texts, the long explanation and the chart names. Slots
// are numbered by meaning, so overallOf with 4, 8 and 50% gives "4 of 8 mods  (50%)". In
// tipReplacesLarger %1 is the vanilla size and %2 only the excess: 10 MB replacing 4 MB shows 4 MB
// and 6 MB. Equal texts such as modCount and overallMods have their own keys, so one can be
// reworded without changing the other. The illustratedNote starts with two line breaks because it
// continues an earlier text; without them it would run into the last line. "Overall: " keeps its
// final blank for the same reason.
const MessageTable vramPageMessages(
    "vramPage",
    {
        {"vramPage.title", u"VRAM Estimator", u"显存估算器"},
        {"vramPage.about", u"About VRAM & VRAM Estimator", u"关于显存与显存估算器"},
        {"vramPage.filterHint", u"Filter mods...", u"筛选模组……"},
        {"vramPage.moreOptions", u"More options", u"更多选项"},
        {"vramPage.moreScanOptions", u"More scan options", u"更多扫描选项"},
        {"vramPage.scanOneMod", u"Scan 1 mod", u"扫描 1 个模组"},
        {"vramPage.scanMods", u"Scan %1 mods", u"扫描 %1 个模组"},
        {"vramPage.allScanned", u"All mods scanned", u"所有模组均已扫描"},
        {"vramPage.scanning", u"Scanning", u"正在扫描"},
        {"vramPage.scanningMod", u"Scanning: %1", u"正在扫描：%1"},
        {"vramPage.scanAll", u"Scan all mods", u"扫描所有模组"},
        {"vramPage.rescanAll", u"Re-scan all mods", u"重新扫描所有模组"},
        {"vramPage.enabledOnly", u"Enabled Mods Only", u"仅已启用的模组"},
        {"vramPage.export", u"Export cache as JSON…", u"将缓存导出为 JSON…"},
        {"vramPage.exportTitle", u"Export VRAM cache as JSON", u"将显存缓存导出为 JSON"},
        {"vramPage.exportDone", u"Exported VRAM cache to %1", u"已将显存缓存导出到 %1"},
        {"vramPage.exportFailed", u"Export failed: %1", u"导出失败：%1"},
        {"vramPage.saveDialogFailed", u"Could not open save dialog.", u"无法打开保存对话框。"},
        {"vramPage.usage", u"Estimated VRAM Usage: %1 / %2", u"估算显存占用：%1 / %2"},
        {"vramPage.on", u"on", u"开"},
        {"vramPage.off", u"off", u"关"},
        {"vramPage.yes", u"yes", u"是"},
        {"vramPage.no", u"no", u"否"},
        {"vramPage.gfxSettingsTitle", u"GraphicsLib settings", u"GraphicsLib 设置"},
        {"vramPage.gfxSettings", u"Enabled: %1\nGenerate Normal maps: %2\nPreload all: %3",
         u"已启用：%1\n生成法线贴图：%2\n全部预加载：%3"},
        {"vramPage.gfxMaps", u"Normal maps: %1\nMaterial maps: %2\nSurface maps: %3",
         u"法线贴图：%1\n材质贴图：%2\n表面贴图：%3"},
        {"vramPage.cohortEnabled", u"Enabled", u"已启用"},
        {"vramPage.cohortDisabled", u"Disabled", u"已禁用"},
        {"vramPage.cohortAll", u"All mods", u"所有模组"},
        {"vramPage.unscanned", u"(%1 unscanned)", u"（%1 个未扫描）"},
        {"vramPage.modCountBracket", u"(%1 mods)", u"（%1 个模组）"},
        {"vramPage.scanAllCohort", u"Scan all %1 mods to see totals", u"扫描所有“%1”模组以查看总量"},
        {"vramPage.cohortHeading", u"Estimated VRAM use by: %1", u"显存估算：%1"},
        {"vramPage.estimatedUse", u"Estimated VRAM use", u"估算显存占用"},
        {"vramPage.addedByMods", u"%1 added by mods (%2 images)", u"模组增加 %1（%2 张图像）"},
        {"vramPage.addedByGfx", u"%1 added by your GraphicsLib settings (%2)", u"GraphicsLib 设置增加 %1（%2）"},
        {"vramPage.roughly", u"roughly", u"粗略估计"},
        {"vramPage.imagesCount", u"%1 images", u"%1 张图像"},
        {"vramPage.addedByVanilla", u"%1 added by vanilla", u"原版增加 %1"},
        {"vramPage.total", u"%1 total", u"共 %1"},
        {"vramPage.progressOne", u"Progress  •  1 scan active", u"进度  •  1 个扫描进行中"},
        {"vramPage.progressMany", u"Progress  •  %1 scans active", u"进度  •  %1 个扫描进行中"},
        {"vramPage.cancel", u"Cancel", u"取消"},
        {"vramPage.cancelling", u"Cancelling…", u"正在取消……"},
        {"vramPage.overall", u"Overall: ", u"总体："},
        {"vramPage.overallOf", u"%1 of %2 mods  (%3)", u"%1 / %2 个模组  （%3）"},
        {"vramPage.overallMods", u"%1 mods", u"%1 个模组"},
        {"vramPage.preparing", u"Preparing scan, collecting mod folders…", u"正在准备扫描，收集模组文件夹……"},
        {"vramPage.discovering", u"discovering image files…", u"正在查找图像文件……"},
        {"vramPage.lastScan", u"Last scan:", u"上次扫描："},
        {"vramPage.never", u"never", u"从未"},
        {"vramPage.modCount", u"%1 mods", u"%1 个模组"},
        {"vramPage.took", u"took %1", u"耗时 %1"},
        {"vramPage.rescanning", u"Rescanning this mod…", u"正在重新扫描此模组……"},
        {"vramPage.rescan", u"Rescan this mod", u"重新扫描此模组"},
        {"vramPage.rescanUnavailable", u"Scan in progress, rescan unavailable", u"扫描进行中，无法重新扫描"},
        {"vramPage.rescanNamed", u"Rescan %1", u"重新扫描 %1"},
        {"vramPage.scanInProgress", u"Scan in progress…", u"扫描进行中……"},
        {"vramPage.unreferencedLabel", u"+%1 unreferenced", u"+%1 未引用"},
        {"vramPage.unreferencedAdvisory",
         u"Advisory: images on disk that no parsed reference points to. May be dev leftovers, or loaded via dynamic "
         u"paths the parsers can't detect.",
         u"提示：磁盘上没有任何已解析引用指向的图像。可能是开发遗留文件，或通过解析器无法识别的动态路径加载。"},
        {"vramPage.breakdownTitle", u"VRAM Estimate: %1", u"显存估算：%1"},
        {"vramPage.close", u"Close", u"关闭"},
        {"vramPage.searchImages", u"Search path or referenced-by…", u"搜索路径或引用来源……"},
        {"vramPage.tabReferenced", u"Referenced", u"已引用"},
        {"vramPage.tabUnreferenced", u"Unreferenced", u"未引用"},
        {"vramPage.status", u"Status:", u"状态："},
        {"vramPage.statusEnabled", u"Enabled", u"已启用"},
        {"vramPage.statusDisabled", u"Disabled", u"已禁用"},
        {"vramPage.method", u"Method: %1", u"方式：%1"},
        {"vramPage.methodSelective", u"Selective Scan", u"选择性扫描"},
        {"vramPage.methodAll", u"Scan All", u"全部扫描"},
        {"vramPage.gfxCsv", u"GraphicsLib CSV: %1 entries", u"GraphicsLib CSV：%1 条"},
        {"vramPage.lastScanAt", u"Last scan: %1", u"上次扫描：%1"},
        {"vramPage.lastScannedAgo", u"Last scanned %1", u"上次扫描于 %1"},
        {"vramPage.totals", u"Totals", u"总计"},
        {"vramPage.totalsBase", u"Base textures (excl. GraphicsLib)", u"基础纹理（不含 GraphicsLib）"},
        {"vramPage.totalsMaps", u"GraphicsLib %1 maps", u"GraphicsLib %1 贴图"},
        {"vramPage.totalsReferenced", u"Referenced total (counted against VRAM)", u"已引用总量（计入显存）"},
        {"vramPage.totalsUnreferenced", u"Unreferenced (not counted)", u"未引用（不计入）"},
        {"vramPage.totalsUnreferencedTip",
         u"Images on disk with no detected reference. May include dev leftovers or paths constructed dynamically in "
         u"Java.",
         u"磁盘上未检测到引用的图像。可能包括开发遗留文件，或在 Java 中动态拼接的路径。"},
        {"vramPage.gfxNotEnabled", u"GraphicsLib not enabled", u"未启用 GraphicsLib"},
        {"vramPage.gfxStreamed", u"streamed on-demand by GraphicsLib; not counted", u"由 GraphicsLib 按需加载；不计入"},
        {"vramPage.gfxTypeDisabled", u"type disabled in GraphicsLib config", u"该类型已在 GraphicsLib 配置中禁用"},
        {"vramPage.gfxOnDemandRow", u"GraphicsLib loads/unloads %1 maps on-demand when preloadAllMaps is off",
         u"preloadAllMaps 关闭时，GraphicsLib 按需加载/卸载 %1 贴图"},
        {"vramPage.gfxDisabledRow", u"GraphicsLib %1 maps disabled in config", u"GraphicsLib %1 贴图已在配置中禁用"},
        {"vramPage.noUnreferenced", u"No unreferenced images.", u"没有未引用的图像。"},
        {"vramPage.noReferenced", u"No referenced images counted.", u"没有计入的已引用图像。"},
        {"vramPage.colFile", u"File", u"文件"},
        {"vramPage.colExplanation", u"Explanation", u"说明"},
        {"vramPage.colDimensions", u"Dimensions", u"尺寸"},
        {"vramPage.colGraphicsLib", u"GraphicsLib", u"GraphicsLib"},
        {"vramPage.colBytes", u"Bytes", u"字节"},
        {"vramPage.replacesLarger", u"Replaces vanilla, %1 larger", u"替换原版，大 %1"},
        {"vramPage.replacesNoExtra", u"Replaces vanilla, no extra VRAM", u"替换原版，不额外占用显存"},
        {"vramPage.unreferencedMark", u"(unreferenced)", u"（未引用）"},
        {"vramPage.background", u"background", u"背景"},
        {"vramPage.tipDimensions", u"Dimensions (POT): %1×%2", u"尺寸（2 的幂）：%1×%2"},
        {"vramPage.tipChannels", u"Channels × bits: %1", u"通道 × 位数：%1"},
        {"vramPage.tipType", u"Type: %1", u"类型：%1"},
        {"vramPage.tipTypeMap", u" · GraphicsLib %1", u" · GraphicsLib %1"},
        {"vramPage.tipReplacesAll", u"Replaces a vanilla file already counted in vanilla VRAM, so adds nothing extra.",
         u"替换了已计入原版显存的原版文件，因此不额外占用。"},
        {"vramPage.tipReplacesLarger", u"Replaces a vanilla file (%1) with a larger version. Only the extra %2 counts.",
         u"用更大的版本替换了原版文件（%1）。只计入多出的 %2。"},
        {"vramPage.tipReferencedBy", u"Referenced by:", u"引用来源："},
        {"vramPage.tipNoAttribution", u"No attribution recorded (folder-scan mode, or background file).",
         u"未记录引用来源（文件夹扫描模式，或背景文件）。"},
        {"vramPage.tipNotCounted", u"Not counted; %1", u"不计入；%1"},
        {"vramPage.tipBackground", u"Background; only the largest oversized one counts",
         u"背景；只计入最大的超尺寸背景"},
        {"vramPage.topFilesTitle", u"Images Estimated to Use the Most VRAM", u"估算显存占用最多的图像"},
        {"vramPage.topFilesNote", u"Note: Image dimensions in VRAM are usually bigger than actual.",
         u"注意：图像在显存中的尺寸通常比实际更大。"},
        {"vramPage.noImages", u"No images.", u"没有图像。"},
        {"vramPage.cellTitle", u"VRAM Estimate", u"显存估算"},
        {"vramPage.fromMod", u"%1 from mod (%2 images)", u"模组 %1（%2 张图像）"},
        {"vramPage.illustratedNote", u"\n\nNOTE\nIllustrated Entities dynamically loads and unloads images from VRAM.",
         u"\n\n注意\nIllustrated Entities 会动态地在显存中加载和卸载图像。"},
        {"vramPage.groupHeading", u"Estimated VRAM use by %1", u"显存估算：%1"},
        {"vramPage.groupUnscanned", u"Estimate VRAM usage for %1 unscanned mods", u"估算 %1 个未扫描模组的显存占用"},
        {"vramPage.groupReestimate", u"(Re)estimate VRAM Usage", u"（重新）估算显存占用"},
        {"vramPage.estimateOne", u"Estimate VRAM usage", u"估算显存占用"},
        {"vramPage.headerTooltip",
         u"An *estimate* of how much VRAM is used based on the images in the mod folder.\nThis may be inaccurate.",
         u"根据模组文件夹中的图像*估算*的显存占用。\n可能不准确。"},
        {"vramPage.debugTitle", u"VRAM scan debug", u"显存扫描调试"},
        {"vramPage.multithreaded", u"Multithreaded scanning", u"多线程扫描"},
        {"vramPage.multithreadedSub", u"Faster scans, higher CPU and file-handle pressure",
         u"扫描更快，CPU 与文件句柄压力更大"},
        {"vramPage.multithreadedTip",
         u"Run the per-mod scan loop across an isolate pool. Faster on large mod lists, but uses more CPU and "
         u"multiplies "
         u"the per-isolate file-handle limit by the pool size. Takes effect on the next scan.",
         u"在工作线程池中并行执行逐模组扫描。模组较多时更快，但占用更多 "
         u"CPU，并使文件句柄上限随线程池大小成倍增加。下次扫描时生效。"},
        {"vramPage.enabledSources", u"Enabled reference sources", u"已启用的引用来源"},
        {"vramPage.suppressUnreferenced", u"Suppress unreferenced bucket", u"隐藏未引用分组"},
        {"vramPage.suppressUnreferencedTip", u"Hide the unreferenced bucket to compare directly to folder-scan totals.",
         u"隐藏未引用分组，以便直接与文件夹扫描的总量比较。"},
    });

}  // namespace

namespace {

// The numbers at the end of the keys give the reading order within a section, and bullets are
// typed into the texts. The calculation texts state figures that must match the estimator's
// arithmetic. A 1024×1024 image with four 8-bit channels takes 4 MiB, or about 5.3 MiB with the
// 1.33 factor, because mipmaps add 1/4 + 1/16 + … = 1/3. For backgrounds of 16 and 12 MiB against
// a vanilla one of 8 MiB, only the largest counts, adding 16 - 8 = 8 MiB. The texts also quote
// captions such as "Unreferenced", so renaming one on the page means changing it here in both
// languages.
const MessageTable vramExplanationMessages(
    "vramExplain",
    {
        {"vramExplain.title", u"About VRAM Estimator", u"关于显存估算器"},
        {"vramExplain.gpu", u"Your VRAM is based on your GPU and can't be adjusted.",
         u"显存取决于你的显卡，无法调整。"},
        {"vramExplain.usedBy", u"It's used by mods with ships and weapons. Running out crashes the game.",
         u"带有舰船和武器的模组会占用显存。显存耗尽会导致游戏崩溃。"},
        {"vramExplain.estimate",
         u"Halyx can estimate how much VRAM your mods use, but it's not perfect.\nTo see accurate usage, open the "
         u"console "
         u"(from Console Commands) and look in the top-left corner.",
         u"Halyx 可以估算模组占用的显存，但并不完全准确。\n要查看准确的占用，请打开控制台（来自 Console "
         u"Commands）并查看左上角。"},
        {"vramExplain.more", u"View more Info", u"查看更多信息"},
        {"vramExplain.whatHeading", u"What is VRAM?", u"什么是显存？"},
        {"vramExplain.what1",
         u"VRAM is Video RAM. It's different than RAM, being physically located on the graphics card. It cannot be "
         u"upgraded "
         u"without a new graphics card.",
         u"显存即视频内存。它与内存不同，实际位于显卡上。不更换显卡就无法升级。"},
        {"vramExplain.what2",
         u"Unlike RAM, VRAM cannot be manually assigned (vmparams file is for normal RAM only), and the game will use "
         u"as much "
         u"as it needs.",
         u"与内存不同，显存无法手动分配（vmparams 文件只用于普通内存），游戏会按需使用。"},
        {"vramExplain.what3",
         u"Essentially, the more images (ships, weapons, etc.) you load, the more VRAM you need. If you run out, it "
         u"will use "
         u"normal RAM instead, but very inefficiently, and if that runs out, the game will crash.",
         u"简单来说，加载的图像（舰船、武器等）越多，需要的显存就越多。显存耗尽时会改用普通内存，但效率很低；普通内存也"
         u"耗尽时，游戏就会崩溃。"},
        {"vramExplain.what4",
         u"GraphicsLib's default settings uses additional VRAM to improve visuals, so if you are running out but don't "
         u"want to "
         u"disable mods, try adjusting its settings.",
         u"GraphicsLib 的默认设置会使用额外的显存来提升画面，所以如果显存不足又不想禁用模组，可以尝试调整它的设置。"},
        {"vramExplain.toolHeading", u"About this tool", u"关于此工具"},
        {"vramExplain.tool1",
         u"This tool estimates the amount of VRAM used by a mod, based on the images in the mod folder.",
         u"此工具根据模组文件夹中的图像估算模组占用的显存。"},
        {"vramExplain.tool2",
         u"A few mods, such as Illustrated Entities, load images only when needed, so their real VRAM use will be much "
         u"lower "
         u"than estimated.",
         u"少数模组（如 Illustrated Entities）只在需要时加载图像，因此实际显存占用会远低于估算值。"},
        {"vramExplain.selectorsHeading", u"Selectors", u"选择器"},
        {"vramExplain.sel1",
         u"Pick how the tool decides which images to count, using the dropdown on the VRAM page toolbar:",
         u"使用显存页面工具栏上的下拉菜单，选择此工具如何决定计入哪些图像："},
        {"vramExplain.sel2",
         u"• Folder scan: counts every image in the mod folder (minus a few filename markers). Matches the tool's "
         u"original "
         u"behavior. May over-count when mods ship unused assets.",
         u"• "
         u"文件夹扫描：计入模组文件夹中的所有图像（少数文件名标记除外）。与此工具原来的行为一致。模组附带未使用的资源时"
         u"可能多算。"},
        {"vramExplain.sel3",
         u"• Referenced only: parses .ship, .wpn, .proj, ship_data.csv, weapon_data.csv, .faction, portraits.csv, "
         u"settings.json, the GraphicsLib CSV, .jar string literals, and loose .java sources to identify only images "
         u"that are "
         u"actually referenced. Images found on disk but not referenced are shown separately as \"Unreferenced\" (they "
         u"may be "
         u"dev leftovers or loaded via dynamic paths).",
         u"• 仅计入引用：解析 "
         u".ship、.wpn、.proj、ship_data.csv、weapon_data.csv、.faction、portraits.csv、settings.json、"
         u"GraphicsLib CSV、.jar 中的字符串常量以及散落的 .java "
         u"源文件，只识别真正被引用的图像。磁盘上存在但未被引用的图像单独显示为“未引用”"
         u"（它们可能是开发遗留文件，或通过动态路径加载）。"},
        {"vramExplain.sel4", u"Known imprecisions in reference mode:", u"引用模式已知的不准确之处："},
        {"vramExplain.sel5",
         u"• Asset paths constructed dynamically in Java (string concatenation) may not be detected. The debug panel's "
         u"\"Track "
         u"attribution\" toggle and the Unreferenced bucket make gaps visible.",
         u"• 在 Java "
         u"中动态拼接（字符串连接）的资源路径可能无法识别。调试面板的“记录引用来源”开关和未引用分组可以显示这些遗漏。"},
        {"vramExplain.sel6", u"• Obfuscated or packed jars may defeat string extraction.",
         u"• 经过混淆或打包的 jar 可能无法提取字符串。"},
        {"vramExplain.sel7",
         u"• GraphicsLib normal/material/surface maps are kept whenever their CSV entry exists, regardless of whether "
         u"their "
         u"base sprite is referenced. This matches how GraphicsLib loads maps in practice.",
         u"• 只要 CSV 中存在条目，GraphicsLib 的法线/材质/表面贴图就会保留，无论其基础贴图是否被引用。这与 GraphicsLib "
         u"实际加载贴图的方式一致。"},
        {"vramExplain.sel8", u"Debug panel toggles (visible only in Referenced mode):",
         u"调试面板开关（仅在引用模式下可见）："},
        {"vramExplain.sel9", u"• Per-source chips: turn individual reference parsers on/off to bisect false positives.",
         u"• 来源标签：逐个开关引用解析器，以排查误报。"},
        {"vramExplain.sel10",
         u"• Suppress unreferenced: hide the unreferenced bucket entirely for a clean comparison against folder-scan "
         u"totals.",
         u"• 隐藏未引用：完全隐藏未引用分组，以便与文件夹扫描的总量直接比较。"},
        {"vramExplain.sel11",
         u"• Track attribution: record which parser(s) flagged each file, surfaced in the per-file detail view.",
         u"• 记录引用来源：记录每个文件由哪些解析器发现，并在逐文件详情中显示。"},
        {"vramExplain.console",
         u"To see true VRAM usage, enable the Console Commands mod and open it in-game. The amount of free VRAM will "
         u"be shown "
         u"in the top-left corner.",
         u"要查看真实的显存占用，请启用 Console Commands 模组并在游戏中打开控制台。剩余显存会显示在左上角。"},
        {"vramExplain.calcHeading", u"Calculation", u"计算方式"},
        {"vramExplain.calc1",
         u"VRAM use is based on an image's width, height, and number of channels. File size is irrelevant.",
         u"显存占用取决于图像的宽度、高度和通道数，与文件大小无关。"},
        {"vramExplain.calc2",
         u"Multiplier = 1x for background images and 1.33x for other images. The 1.33x is extra memory used for "
         u"mipmapping.",
         u"倍数：背景图像为 1 倍，其他图像为 1.33 倍。1.33 倍是多级纹理（mipmap）额外占用的内存。"},
        {"vramExplain.calc3",
         u"Backgrounds are ignored if they are the same size as vanilla's backgrounds (because vanilla always has only "
         u"one "
         u"background loaded, so a vanilla-sized background is not adding more VRAM use).",
         u"与原版背景同样大小的背景不计入（因为原版始终只加载一张背景，所以原版尺寸的背景不会增加显存占用）。"},
        {"vramExplain.calc4",
         u"If the mod has one or more backgrounds that are larger than a vanilla background, then the single largest "
         u"of them "
         u"is counted as additional VRAM used (additionalVRAMUse = modBackgroundVRAMUse - vanillaBackgroundVRAMUse).",
         u"如果模组有一张或多张比原版背景更大的背景，则只将其中最大的一张计为额外的显存占用"
         u"（additionalVRAMUse = modBackgroundVRAMUse - vanillaBackgroundVRAMUse）。"},
    });

}  // namespace

namespace {

// The chart names have a table and key prefix of their own, apart from the "vramPage." texts, so a
// lookup must use "graphType.bar" or "graphType.pie". Another kind of chart would need a row here
// with both languages filled in.
const MessageTable graphTypeMessages("graphType", {
                                                      {"graphType.bar", u"Bar Chart", u"柱状图"},
                                                      {"graphType.pie", u"Pie Chart", u"饼图"},
                                                  });

}  // namespace
