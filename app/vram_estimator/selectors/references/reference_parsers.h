#pragma once

// The reference parsers: each reads one kind of the mod's files and gives the image paths they
// name, and the two expanders that add the frames and phase glows the game loads beside a
// named image. Every file is parsed inside a guard: a broken file writes one line and the
// parser goes on.

#include "vram_estimator/selectors/vram_selector.h"

#include <QByteArray>
#include <QByteArrayView>

// The parser or expander of that id; null for an unknown id.
const ReferenceParser* findReferenceParser(const QString& id);

// The test for strings found in compiled code and Java sources.
struct ScriptingStringFilter {
    // Not empty, holds "/", and has an image extension or starts with "graphics/", "data/"
    // or "sounds/" (on normalised text).
    static bool shouldRetain(const QString& normalized);
    // Ends with "/" and starts with one of those roots.
    static bool isDirectoryPrefix(const QString& normalized);
};

// The limits on what a jar may make us read; past them its parser writes a line and stops.
struct JarScanLimits {
    qint64 maxJarBytes = qint64(256) << 20;
    qint64 maxClassBytes = qint64(16) << 20;
    qint64 maxInflatedBytes = qint64(1) << 30;
};

// Java's modified UTF-8 as class files store texts; none for a zero byte or a cut sequence.
std::optional<QString> decodeJavaModifiedUtf8(QByteArrayView bytes);
// The text constants of a class file's constant pool, up to the first inconsistency.
QStringList classFileStrings(QByteArrayView data);
// The image paths the class files of a jar name, for a mod with these normalised image paths
// (for directory prefixes). An archive that cannot be decoded ends the scan with what it found.
QStringList scanJarBytes(const QByteArray& jar, const QStringList& modImagePaths,
                         const std::function<void(const QString&)>& log, const JarScanLimits& limits = {});
// A Java source without its // and /* */ comments (strings protected).
QString stripJavaComments(const QString& source);
// The unescaped contents of a source's non-empty string literals, in order.
QStringList javaStringLiterals(const QString& source);

struct FrameAnimationReferences {
    // The further frames (the same stem with other digits) beside each referenced image
    // whose name ends in digits.
    static ReferenceMap expand(const QList<VramModFile>& files, const VramSelectorContext& context,
                               const OrderedPathSet& referenced);
};

struct PhaseGlowReferences {
    // The "_glow" and "_glow<digits>" images beside each referenced image.
    static ReferenceMap expand(const QList<VramModFile>& files, const VramSelectorContext& context,
                               const OrderedPathSet& referenced);
};
