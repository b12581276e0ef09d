#pragma once

// The debug section's tests: the application state on a game folder of the test's own, a shown
// window for notices, toasts and dialogs, and a loopback server that answers the release list
// and the forum data bundle, so that nothing leaves the machine.

#include "catalog/data/forum_data_manager.h"
#include "halyx/app_state.h"
#include "halyx/self_update/self_updater.h"
#include "mod_manager/mod_manager_test_support.h"
#include "support/catalog_test_support.h"
#include "support/local_http_server.h"
#include "ui/page_parts.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>

// One record of the release list as the GitHub API gives it.
inline Json debugReleaseJson(const QString& tag, bool prerelease, const QDateTime& published) {
    const std::string time = toStd(published.toUTC().toString(Qt::ISODate));
    return Json{{"url", "https://127.0.0.1/r"},
                {"assets_url", "https://127.0.0.1/a"},
                {"upload_url", "https://127.0.0.1/u"},
                {"html_url", "https://127.0.0.1/h"},
                {"id", 1},
                {"tag_name", toStd(tag)},
                {"name", toStd(tag)},
                {"draft", false},
                {"prerelease", prerelease},
                {"created_at", time},
                {"published_at", time},
                {"assets", Json::array()},
                {"body", ""}};
}

class SettingsDebugFixture : public ModManagerFixture {
protected:
    void SetUp() override {
        ModManagerFixture::SetUp();
        english = std::make_unique<ScopedAppLanguage>(QLocale::English);
        server.route(QStringLiteral("/releases"), [this](const LocalHttpRequest&) { return releaseAnswer; });
        server.route(QStringLiteral("/forum-data-bundle.json"),
                     [](const LocalHttpRequest&) { return LocalHttpResponse::withStatus(404); });
        ASSERT_TRUE(server.listen());
        container->notifier(AppState::selfUpdate).setReleasesUrl(server.url(QStringLiteral("/releases")));
        pointCatalogAt(*container, server);
        // The update offer and the download toast come from their features, as the shell provides them.
        provideFeatureParts(*container);
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        window->show();
    }
    void TearDown() override {
        // Deleting one window can delete others (a dialog takes its completer's popup along).
        QList<QPointer<QWidget>> windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) windows << widget;
        for (const QPointer<QWidget>& widget : windows) {
            if (widget && qobject_cast<QDialog*>(widget.data())) delete widget.data();
        }
        window.reset();
        runFor(std::chrono::milliseconds(20));
        ModManagerFixture::TearDown();
        english.reset();
    }

    void answerReleases(const QList<Json>& releases) {
        Json list = Json::array();
        for (const Json& release : releases) list.push_back(release);
        releaseAnswer = LocalHttpResponse::json(QByteArray::fromStdString(list.dump()));
    }

    // The text of the notice shown in the window, or none.
    std::optional<QString> noticeText() const {
        SnackBarHost* host = SnackBarHost::of(window.get());
        auto* label = host ? qobject_cast<QLabel*>(host->content()) : nullptr;
        if (!label || !host->notice()) return std::nullopt;
        return label->text();
    }

    // The first shown dialog whose labels contain `part`.
    QDialog* dialogShowing(const QString& part) const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->text().contains(part)) return dialog;
            }
        }
        return nullptr;
    }

    std::unique_ptr<ScopedAppLanguage> english;
    LocalHttpServer server;
    LocalHttpResponse releaseAnswer = LocalHttpResponse::json("[]");
    std::unique_ptr<QWidget> window;
};
