// A forum post reader over a made-up post: headings, styled text, a list, a quote, code, a
// table, a spoiler, a video and a link, with a thread of a main mod, an add-on and a requirement.

#include "gallery_sections.h"

#include "catalog/forum_llm_data.h"
#include "catalog/ui/forum_post_dialog.h"
#include "catalog/ui/forum_post_view.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace {

// Where the screenshot goes. Empty means that none is taken and the preview stays open. It must be
// set before showForumPostPreview runs, which checks it once to decide whether to start the timer.
QString galleryGrabPath;

// The zip link in the last paragraph has the same address as the main mod's first download below,
// so the post and the thread data agree.
const char* samplePost = R"(
<div align="center"><span style="font-size: 18pt; color: #e0a030; font-family: Georgia, serif"><b>Alpha Armada</b></span><br>
<i>A fleet of sleek frigates for the Sector's independents</i></div>
<hr>
<p>Alpha Armada adds <b>twelve ships</b>, <u>six weapons</u> and a small faction to the game. It works with <a href="https://fractalsoftworks.com/forum/index.php?topic=5444.0">Nexerelin</a> and needs <code>LazyLib</code>.</p>
<h3>Features</h3>
<ul><li>Twelve hand-drawn hulls, from a courier to a light carrier</li>
<li>New <span style="color: red">energy</span> and <span style="color: #3fa9f5">ballistic</span> weapons</li>
<li>Missions:<ol><li>Escort duty</li><li>Last stand</li></ol></li></ul>
<blockquote>Fits right in with the vanilla look. &mdash; a happy player</blockquote>
<table><tr><td><b>Ship</b></td><td><b>Size</b></td><td><b>DP</b></td></tr>
<tr><td>Kestrel</td><td>Frigate</td><td>6</td></tr><tr><td>Harrier</td><td>Destroyer</td><td>11</td></tr></table>
<div class="sp-wrap"><div class="sp-head">Changelog</div><div class="sp-body folded">1.0: first release</div></div>
<pre>settings.json:
  "alphaArmadaSpawns": true</pre>
<iframe src="https://www.youtube.com/embed/abc123"></iframe>
<p><s>Old download</s> &middot; <a href="https://example.com/files/AlphaArmada-1.0.zip">Download Alpha Armada 1.0</a></p>
)";

}  // namespace

void setGalleryGrabPath(const QString& path) { galleryGrabPath = path; }

QString galleryGrabFile() { return galleryGrabPath; }

// Returns false for any other name without touching anything, so showGalleryDialog can go on to
// its next branch.
bool showForumPostPreview(const QString& name, ProviderContainer& container, QWidget* window) {
    if (name != QLatin1String("forum-post")) return false;
    ForumModDetails details;
    details.topicId = 4242;
    details.title = QStringLiteral("[0.97a] Alpha Armada 1.0");
    details.author = QStringLiteral("Someone");
    details.setContentHtml(QString::fromUtf8(samplePost));
    ForumModIndex index;
    // The same topic number as in the details, and again in the address below; the three must
    // change together to describe one topic.
    index.topicId = 4242;
    index.title = details.title;
    index.topicUrl = QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=4242.0");
    index.views = 48213;
    index.replies = 312;
    details.postDate = QDateTime(QDate(2024, 11, 2), QTime(18, 30));
    details.lastEditDate = QDateTime(QDate(2025, 3, 14), QTime(9, 5));
    details.authorTitle = QStringLiteral("Admiral");
    ForumLlmMod main;
    main.name = QStringLiteral("Alpha Armada");
    main.role = LlmModRole::main;
    // The underscore is there because "requires" is a keyword since C++20.
    main.requires_ = QStringList{QStringLiteral("LazyLib"), QStringLiteral("MagicLib")};
    main.downloads = {{QStringLiteral("https://example.com/files/AlphaArmada-1.0.zip"),
                       QStringLiteral("Alpha Armada 1.0"), LlmDownloadKind::direct, LlmDownloadConfidence::high},
                      {QStringLiteral("https://mirror.example.org/AlphaArmada-1.0.7z"), QStringLiteral("Mirror"),
                       LlmDownloadKind::mirror, LlmDownloadConfidence::medium}};
    ForumLlmMod addon;
    addon.name = QStringLiteral("Alpha Armada Portraits");
    addon.role = LlmModRole::addon;
    // The last value is given only here; the main mod's downloads leave it out and get its
    // default.
    addon.downloads = {{QStringLiteral("https://example.com/alpha-portraits"), QStringLiteral("Portrait pack"),
                        LlmDownloadKind::unknown, LlmDownloadConfidence::low, true}};
    ForumLlmData llm;
    llm.mods = {main, addon};
    index.llm = llm;
    ModRepoEntry entry;
    entry.name = QStringLiteral("Alpha Armada");
    entry.summary = QStringLiteral("Twelve sleek frigates, six weapons and a small faction for the independents.");
    entry.sources = QList<ModSource>{ModSource::Index};
    // The callback does nothing, so whatever the dialog reports through it has no effect in the
    // preview.
    ForumPostDialog* dialog = showForumPostDialog(
        window, container, false, details, index, [](const QString&) {}, entry);
    if (!galleryGrabPath.isEmpty()) {
        // The dialog may be closed while the timer is waiting. The guarded pointer then turns
        // null, so the callbacks don't touch a deleted dialog.
        const QPointer<ForumPostDialog> shown(dialog);
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [shown, poll] {
            // The post isn't ready when the dialog opens, so the timer looks every 50 ms for a
            // view that exists and has finished rendering. A fixed wait could catch a half-built
            // post.
            if (!shown || !shown->postView() || !shown->postView()->isRendered()) return;
            // Stopped at the first success. Otherwise further ticks during the 300 ms wait would
            // each schedule another screenshot.
            poll->stop();
            // One more turn so the laid-out texts have their heights.
            QTimer::singleShot(300, qApp, [shown] {
                // The image format follows from the ending of the path, as QPixmap::save is given
                // no other.
                if (shown) shown->grab().save(galleryGrabPath);
                // Quits even if the dialog has been closed in the meantime, so a screenshot run
                // that got this far still ends.
                qApp->quit();
            });
        });
        poll->start(50);
    }
    return true;
}
