/*
 * Works out which variants a forced game version would rewrite, words the warning about them, and
 * carries out the rewriting. The list of targets is the input of both the prompt and the
 * coroutine. Forcing runs one target at a time, then the reload, then the caller's follow-up, with
 * a failure held back until the reload is done.
 */
#include "mod_manager/force_game_version.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_manager_notifier.h"
#include "utils/logging.h"

namespace {

QString displayName(const ModVariant& variant) {
    return variant.modInfo.name.value_or(variant.modInfo.id);
}

QString versionOrEmpty(const ModVariant& variant) {
    return variant.modInfo.version ? variant.modInfo.version->toString() : QString();
}

}  // namespace

QList<ModVariant> forceGameVersionTargets(const QList<Mod>& mods, const std::optional<QString>& gameVersion,
                                          bool isGameRunning) {
    QList<ModVariant> targets;
    for (const Mod& mod : mods) {
        const std::optional<ModVariant> chosen = mod.findFirstEnabledOrHighestVersion();
        if (chosen && ModManagerNotifier::isModGameVersionIncorrect(gameVersion, isGameRunning, *chosen)) {
            targets.append(*chosen);
        }
    }
    return targets;
}

ForceGameVersionPrompt forceGameVersionPrompt(const QList<ModVariant>& targets,
                                              const std::optional<QString>& gameVersion) {
    ForceGameVersionPrompt prompt;
    // The early return leaves canForce false, and everything below dereferences gameVersion
    // relying on this check.
    if (!gameVersion) {
        prompt.title = appText("force.error.title"_msg);
        prompt.body = {{appText("force.error.noGameVersion"_msg), false}};
        return prompt;
    }
    prompt.canForce = true;
    const QString intro = appText("force.intro"_msg);
    // Only exactly one target gets the singular wording; an empty list takes the plural path with
    // a count of 0 and no mod lines.
    if (targets.size() == 1) {
        const ModVariant& target = targets.first();
        const QString name = displayName(target);
        prompt.title = appText("force.one.title"_msg).arg(*gameVersion);
        prompt.body = {
            {name, true},
            {appText("force.one.madeFor"_msg).arg(target.modInfo.gameVersion.value_or(QString()), *gameVersion), false},
            {intro, false},
            {appText("force.one.question"_msg).arg(name, *gameVersion), true},
        };
        return prompt;
    }
    const QString count = QString::number(targets.size());
    prompt.title = appText("force.many.title"_msg).arg(count, *gameVersion);
    QStringList lines;
    for (const ModVariant& target : targets) {
        // Passing all values to one arg() call fills the places in a single pass, so a mod name
        // that itself contains "%1" is not filled again.
        lines << appText("force.many.line"_msg)
                     .arg(displayName(target), versionOrEmpty(target), target.modInfo.gameVersion.value_or(QString()));
    }
    prompt.body = {
        {intro, false},
        {lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n"), false},
        {appText("force.many.question"_msg).arg(count, *gameVersion), true},
    };
    return prompt;
}

QString forceTextToHtml(const QList<ForceTextRun>& runs) {
    QString html;
    for (const ForceTextRun& run : runs) {
        // Escaping has to come before the line breaks are replaced, or the inserted tags would be
        // escaped too: "A<B", newline, "C" becomes "A&lt;B<br>C".
        QString escaped = run.text.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += run.bold ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
    }
    return html;
}

QCoro::Task<> forceGameVersions(ProviderContainer& container, QList<ModVariant> targets, QString gameVersion,
                                std::function<QCoro::Task<>()> afterForcing, bool reloadModList) {
    const ProviderComputationHold hold = container.holdWhileRunning();
    // A coroutine cannot co_await inside a catch handler, so the exception is stored here and the
    // reload is awaited after the handler has ended.
    std::exception_ptr failure;
    try {
        for (const ModVariant& target : targets) {
            auto forcing = container.notifier(modManager).forceChangeModGameVersion(target, gameVersion);
            co_await forcing;
        }
    } catch (...) {
        failure = std::current_exception();
        Fimber::e(QStringLiteral("Error forcing the game version."), failure);
    }
    // A failure reloads even when the caller asked for no reload. With three targets and the
    // second throwing, the first is already changed, the third is untouched, and the list is
    // reloaded before the rethrow.
    if (reloadModList || failure) {
        auto reloading = container.notifier(ModState::modVariants).reloadModVariants();
        co_await reloading;
    }
    if (failure) std::rethrow_exception(failure);
    // The callback may be empty, and calling an empty std::function would throw.
    if (afterForcing) {
        auto after = afterForcing();
        co_await after;
    }
}

std::optional<QString> forceGameVersionCurrent(ProviderContainer& container) {
    return container.read(appSettings).lastStarsectorVersion;
}

bool forceGameVersionGameRunning(ProviderContainer& container) {
    const AsyncValue<bool>& running = container.read(ModState::isGameRunning);
    // While the running state has no value, the game counts as not running.
    return running.hasValue() && *running.valueOrNull();
}
