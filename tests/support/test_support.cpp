#include "test_support.h"

#include "l10n/app_localizations.h"
#include "utils/generic_settings_manager.h"
#include "utils/provider_container.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

QString TempFolderTest::path(const QString& relative) const {
    return relative.isEmpty() ? tempDir.path() : tempDir.filePath(relative);
}

QString TempFolderTest::writeFile(const QString& relative, const QByteArray& content) const {
    const QString target = path(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << target.toStdString();
        return target;
    }
    file.write(content);
    return target;
}

QString fixturePath(const QString& relative) {
    const QString root = QStringLiteral(HALYX_FIXTURES_DIR);
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            QFile::copy(entry, target);
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        }
    }
}

void drainPendingWork(ProviderContainer& container) {
    // A write's waiters resume from the event loop and may start more work (a reload after
    // a change), so the two are repeated until both are quiet.
    for (int round = 0; round < 5; ++round) {
        waitForTask(GenericAsyncSettingsManagerBase::flushAllPendingWrites());
        EXPECT_TRUE(runUntil([&container] { return container.computationsInFlight() == 0; }));
        runFor(std::chrono::milliseconds(5));
        if (container.computationsInFlight() == 0) return;
    }
    ADD_FAILURE() << "work on the container kept starting";
}

void retireDrained(std::unique_ptr<ProviderContainer> container) {
    if (!container) return;
    drainPendingWork(*container);
    const QPointer<ProviderContainer> retired = container.get();
    ProviderContainer::retire(std::move(container));
    EXPECT_TRUE(runUntil([&retired] { return retired.isNull(); }));
    // A file watch of a notifier that went ends at the next turn of the event loop.
    runFor(std::chrono::milliseconds(5));
}

ScopedAppLanguage::ScopedAppLanguage(QLocale::Language language) {
    SyncAppLocalizationsDelegate::load(QLocale(language));
}

ScopedAppLanguage::~ScopedAppLanguage() { AppLocalizationsSync::resetForTests(); }

ScopedContainer::ScopedContainer() : owned_(std::make_unique<ProviderContainer>()) {}

ScopedContainer::~ScopedContainer() { retireDrained(std::move(owned_)); }
