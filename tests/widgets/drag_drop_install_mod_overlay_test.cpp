/*
 * Builds the drop overlay from real files, folders and links in a temporary folder and reads back
 * the labels it shows. Sizes are measured in the background, so each test waits for sizesReady
 * before it checks a final size. Files and folders share one index, links have their own, and an
 * entry that fails to measure carries its error in its own size label.
 */
#include "widgets/drag_drop_install_mod_overlay.h"

#include "support/test_support.h"
#include "widgets/controls/dotted_border.h"
#include "widgets/controls/font_substitutions.h"

#include <QDir>
#include <QFile>
#include <QLabel>

using namespace std::chrono_literals;

namespace {

class DragDropInstallModOverlayTest : public TempFolderTest {
protected:
    static bool waitForSizes(DragDropInstallModOverlay& overlay) {
        return runUntil([&] { return overlay.sizesReady(); }, 10s);
    }
    // The colour is searched for as #AARRGGBB text, so the label's style sheet has to write it in
    // that same form.
    static bool isErrorRed(const QLabel* label) {
        return label->styleSheet().contains(QColor::fromRgba(dragDropErrorColor).name(QColor::HexArgb));
    }
};

TEST_F(DragDropInstallModOverlayTest, EachEntityShowsItsNameAndSizeThenEachLink) {
    const QString archive = writeFile("Big Mod 1.2.zip", {});
    // resize sets the length without writing content: 12,582,912 / 1,048,576 gives exactly 12.00
    // MB.
    QFile(archive).resize(12'582'912);
    // Two files of 524,288 bytes add up to 1,048,576, shown as 1.00 MB; the second lies three
    // folders down, so a count of the top level alone would give 0.50.
    writeFile("Folder Mod/mod_info.json", QByteArray(524'288, 'a'));
    writeFile("Folder Mod/data/deep/er/image.png", QByteArray(524'288, 'b'));
    const QUrl link(QStringLiteral("https://example.com/files/mod.7z"));

    DragDropInstallModOverlay overlay({archive, path("Folder Mod")}, {link});
    overlay.show();
    // Worked out in the background; the line says so meanwhile.
    EXPECT_EQ(overlay.entitySizeLabel(0)->text(), QStringLiteral("Calculating..."));
    ASSERT_TRUE(waitForSizes(overlay));

    EXPECT_EQ(overlay.entityNameLabel(0)->text(), QStringLiteral("Big Mod 1.2.zip"));
    EXPECT_EQ(overlay.entitySizeLabel(0)->text(), QStringLiteral("12.00 MB"));
    EXPECT_EQ(overlay.entityNameLabel(1)->text(), QStringLiteral("Folder Mod"));
    EXPECT_EQ(overlay.entitySizeLabel(1)->text(), QStringLiteral("1.00 MB"));  // subfolders included
    EXPECT_TRUE(overlay.entityNameLabel(0)->font().bold());
    EXPECT_EQ(overlay.entityNameLabel(0)->font().pixelSize(), 16);
    EXPECT_FALSE(isErrorRed(overlay.entitySizeLabel(0)));

    ASSERT_NE(overlay.linkLabel(0), nullptr);
    EXPECT_EQ(overlay.linkLabel(0)->text(), link.toString());
    // Two entities and one link were dropped, so entity 2 and link 1 are the first indexes past
    // the end; both accessors answer null there, and the link does not count as an entity.
    EXPECT_EQ(overlay.entityNameLabel(2), nullptr);
    EXPECT_EQ(overlay.linkLabel(1), nullptr);
    const auto hints = overlay.findChildren<QLabel*>(QStringLiteral("dragDropLinkHint"));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first()->text(), QStringLiteral("Drop to download"));
    EXPECT_TRUE(hints.first()->font().italic());

    // The entries come in drag order after the heading: files first, then the link.
    const auto* title = overlay.findChild<QLabel*>(QStringLiteral("dragDropTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Add to Starsector"));
    EXPECT_EQ(title->font().family(), substituteFontFamily(QStringLiteral("Orbitron")));
    EXPECT_LT(title->y(), overlay.entityNameLabel(0)->y());
    EXPECT_LT(overlay.entitySizeLabel(1)->y(), overlay.linkLabel(0)->y());
    EXPECT_NE(overlay.findChild<DottedBorder*>(), nullptr);
}

TEST_F(DragDropInstallModOverlayTest, AnEntityThatCannotBeMeasuredShowsItsErrorInRed) {
    // Dragged, then removed before the card measured it.
    const QString fine = writeFile("fine.zip", QByteArray(1048, 'z'));

    DragDropInstallModOverlay overlay({path("Removed Mod"), fine}, {});
    ASSERT_TRUE(waitForSizes(overlay));
    const QLabel* broken = overlay.entitySizeLabel(0);
    EXPECT_TRUE(broken->text().startsWith(QStringLiteral("Error: "))) << broken->text().toStdString();
    EXPECT_TRUE(broken->text().contains(QStringLiteral("Removed Mod"))) << broken->text().toStdString();
    EXPECT_TRUE(isErrorRed(broken));
    // The other entries are not affected.
    EXPECT_EQ(overlay.entitySizeLabel(1)->text(), QStringLiteral("0.00 MB"));
    EXPECT_FALSE(isErrorRed(overlay.entitySizeLabel(1)));
}

TEST_F(DragDropInstallModOverlayTest, AFolderWithALinkLoopFinishesWithTheFilesOfItsOwn) {
    writeFile("Looping Mod/mod_info.json", QByteArray(2048, 'j'));
    QDir().mkpath(path("Looping Mod/data"));
    // "again" leads back to the mod folder and "self" to the folder that holds it, so a walk that
    // followed links would keep descending into the same files.
    ASSERT_TRUE(QFile::link(path("Looping Mod"), path("Looping Mod/data/again")));
    ASSERT_TRUE(QFile::link(path("Looping Mod/data"), path("Looping Mod/data/self")));
    DragDropInstallModOverlay overlay({path("Looping Mod")}, {});
    ASSERT_TRUE(waitForSizes(overlay));
    // The one real file has 2048 bytes, about 0.002 MB, which rounds to 0.00.
    EXPECT_EQ(overlay.entitySizeLabel(0)->text(), QStringLiteral("0.00 MB"));
    EXPECT_FALSE(isErrorRed(overlay.entitySizeLabel(0)));
}

TEST_F(DragDropInstallModOverlayTest, AFolderWithAnUnreadableFileShowsAnError) {
    // A process that may override file permissions could read the locked file anyway; when the
    // helper returns true, the rest of the body is skipped in this run.
    if (rerunWithoutPermissionOverrides()) return;
    writeFile("Locked Mod/mod_info.json", "{}");
    const QString secret = writeFile("Locked Mod/data/secret.bin", "x");
    QFile::setPermissions(secret, QFileDevice::WriteOwner);
    DragDropInstallModOverlay overlay({path("Locked Mod")}, {});
    const bool ready = waitForSizes(overlay);
    // ASSERT_TRUE leaves the function on failure, so read access is given back first, whether or
    // not the sizes arrived in time.
    QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(ready);
    EXPECT_TRUE(overlay.entitySizeLabel(0)->text().startsWith(QStringLiteral("Error: ")));
    EXPECT_TRUE(isErrorRed(overlay.entitySizeLabel(0)));
}

}  // namespace
