/*
 * Derives the game-paths form from the stored settings and carries the user's edits back to them.
 * Data runs in a loop: settings pass through gamePathsSettingsProvider into build(), which
 * computes the texts and existence flags, and the toggle and submit methods change the settings
 * from which the form is built anew. Typing in an override field takes a shorter way and sets just
 * an existence flag in the state, for folders after a background check whose generation number
 * must still be the newest. The codecs and field lists at the top give both state records their
 * JSON form, text form and copyWith.
 */
#include "halyx/settings/game_paths_setup_controller.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "utils/files/file_path.h"
#include "utils/game/game_folder_paths.h"
#include "utils/json/record_mapping.h"
#include "utils/background_pool.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The form's state is read strictly: a value of another type, null too, fails with the JSON
// library's error, while an absent key keeps its default. Texts print quoted.
struct FormFlagCodec : BoolCodec {
    static constexpr bool readsNull = true;
    static bool read(const JsonRecordReader& reader, const char* key) { return reader.value(key).get<bool>(); }
};

struct FormTextCodec : TextCodec {
    static constexpr bool readsNull = true;
    static QString read(const JsonRecordReader& reader, const char* key) {
        return fromStd(reader.value(key).get<std::string>());
    }
    // The quotes keep an empty text visible and tell a path named none from the bare word that
    // stands for an unset path.
    static QString text(const QString& value) { return QStringLiteral("\"%1\"").arg(value); }
};

// A path that may be unset: null is none, printed as "none".
struct FormPathCodec {
    // This codec does not set readsNull as its neighbours do: a null has to stay away from
    // get<std::string>(), which would throw on it, and leaves the field at none.
    static std::optional<QString> read(const JsonRecordReader& reader, const char* key) {
        return fromStd(reader.value(key).get<std::string>());
    }
    static Json write(const std::optional<QString>& path) { return optionalTextToJson(path); }
    static QString text(const std::optional<QString>& path) {
        return path ? FormTextCodec::text(*path) : QStringLiteral("none");
    }
};

// A nested field's state; null or another value than an object is its default.
struct FormFieldCodec {
    // Null is let through on purpose, because customPathFieldStateFromJson() turns it into the
    // default state instead of failing.
    static constexpr bool readsNull = true;
    static CustomPathFieldState read(const JsonRecordReader& reader, const char* key) {
        return customPathFieldStateFromJson(reader.value(key));
    }
    static Json write(const CustomPathFieldState& state) { return toJson(state); }
    static QString text(const CustomPathFieldState& state) { return state.toString(); }
};

struct CustomPathFieldStateFields {
    // S is a parameter so that the same list can also name the members of another type with the
    // same field names, as Changes has. A new field belongs in the record, in Changes and in this
    // list, or the JSON, the text and the copy will miss it.
    template <class S = CustomPathFieldState, class Visit>
    static void forEach(Visit&& visit) {
        visit("useCustomPath", &S::useCustomPath, FormFlagCodec{});
        visit("defaultPath", &S::defaultPath, FormTextCodec{});
        visit("customPath", &S::customPath, FormPathCodec{});
        visit("pathExists", &S::pathExists, FormFlagCodec{});
    }
};

struct GamePathsSetupStateFields {
    template <class S = GamePathsSetupState, class Visit>
    static void forEach(Visit&& visit) {
        visit("gamePathText", &S::gamePathText, FormTextCodec{});
        visit("gamePathExists", &S::gamePathExists, FormFlagCodec{});
        visit("customExecutablePathState", &S::customExecutablePathState, FormFieldCodec{});
        visit("customModsPathState", &S::customModsPathState, FormFieldCodec{});
        visit("customSavesPathState", &S::customSavesPathState, FormFieldCodec{});
        visit("customCorePathState", &S::customCorePathState, FormFieldCodec{});
    }
};

// Another value than an object is the default state.
template <class Fields, class State>
State formStateFromJson(const Json& json) {
    State state;
    if (json.is_object()) readFields<Fields>(JsonRecordReader(json, "game paths form state"), state);
    return state;
}

// An override checks its own path, or the derived one while none is stored.
bool overridePathExists(const CustomPathFieldState& state, bool asFile) {
    // An override that is off counts as existing without a look at the disk.
    if (!state.useCustomPath) return true;
    const QFileInfo info(state.customPath.value_or(state.defaultPath));
    // A stored but empty override does not fall back to the derived path: customPath "" with
    // defaultPath "/game/mods" gives false, while no customPath at all checks "/game/mods".
    if (state.customPath ? state.customPath->isEmpty() : state.defaultPath.isEmpty()) return false;
    return asFile ? info.isFile() : info.isDir();
}

bool launcherExistsAt(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // Where the launcher is itself a directory, as an application bundle is on macOS, a plain file
    // at that path does not count, and elsewhere a directory does not.
    return isGameExecutableADirectory() ? info.isDir() : info.isFile();
}

// The form stores a folder as typed; an empty text names no folder.
std::optional<QString> folderAsTyped(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Empty becomes none before normalizePath() sees it, so that an empty text is never stored as some
// real folder.
std::optional<QString> normalizedOrNone(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return std::nullopt;
    return normalizePath(*path);
}

}  // namespace

CustomPathFieldState CustomPathFieldState::copyWith(const Changes& changes) const {
    return copyWithFields<CustomPathFieldStateFields>(*this, changes);
}

QString CustomPathFieldState::toString() const {
    return QStringLiteral("CustomPathFieldState(") + fieldsText<CustomPathFieldStateFields>(*this) + QLatin1Char(')');
}

Json toJson(const CustomPathFieldState& state) { return writeFields<CustomPathFieldStateFields>(state); }

CustomPathFieldState customPathFieldStateFromJson(const Json& json) {
    return formStateFromJson<CustomPathFieldStateFields, CustomPathFieldState>(json);
}

GamePathsSetupState GamePathsSetupState::copyWith(const Changes& changes) const {
    return copyWithFields<GamePathsSetupStateFields>(*this, changes);
}

QString GamePathsSetupState::toString() const {
    return QStringLiteral("GamePathsSetupState(") + fieldsText<GamePathsSetupStateFields>(*this) + QLatin1Char(')');
}

Json toJson(const GamePathsSetupState& state) { return writeFields<GamePathsSetupStateFields>(state); }

GamePathsSetupState gamePathsSetupStateFromJson(const Json& json) {
    return formStateFromJson<GamePathsSetupStateFields, GamePathsSetupState>(json);
}

const Provider<GamePathsSettings> gamePathsSettingsProvider("gamePathsSettings", [](Ref& ref) {
    const Settings& settings = ref.watch(appSettings);
    return GamePathsSettings{
        .gameDir = settings.gameDir,
        .customGameExePath = settings.customGameExePath,
        .useCustomGameExePath = settings.useCustomGameExePath,
        .modsDir = settings.modsDir,
        .hasCustomModsDir = settings.hasCustomModsDir,
        .customSavesPath = settings.customSavesPath,
        .useCustomSavesPath = settings.useCustomSavesPath,
        .customCoreFolderPath = settings.customCoreFolderPath,
        .useCustomCoreFolderPath = settings.useCustomCoreFolderPath,
    };
});

GamePathsSetupController::GamePathsSetupController(FolderCheck folderCheck)
    : folderCheck_(std::move(folderCheck)), checkOwner_(std::make_unique<QObject>()) {
    if (!folderCheck_) {
        // The path is captured by value because the check runs on a pool thread after this call
        // has returned. The empty test comes first, so no file lookup is made for an empty text.
        folderCheck_ = [](const QString& path) {
            return QtConcurrent::run(&backgroundPool(), [path] { return !path.isEmpty() && QFileInfo(path).isDir(); });
        };
    }
}

// checkOwner_ is the last member and therefore destroyed first. It deletes the watchers, whose
// handlers hold this, while the generations and the rest of the controller still stand.
GamePathsSetupController::~GamePathsSetupController() = default;

// Computes the whole state afresh, so a rebuild replaces whatever setState() had put there, such
// as the existence flag of a half-typed path. The game folder is settled first, since the four
// default paths are derived from it. The disk checks in here run on the calling thread.
GamePathsSetupState GamePathsSetupController::build(Ref& ref) {
    const GamePathsSettings settings = ref.watch(gamePathsSettingsProvider);

    GamePathsSetupState state;
    // A missing and an empty game folder are treated alike: both fall back to the default game
    // folder, and to an empty text where there is none.
    if (settings.gameDir && !settings.gameDir->isEmpty()) {
        state.gamePathText = normalizePath(*settings.gameDir);
    } else {
        state.gamePathText = defaultGamePath().value_or(QString());
    }
    const QString& game = state.gamePathText;
    state.gamePathExists = validateGameRootFolderPath(game);

    // With no game folder at all there is nothing to derive from: "" would name the working folder.
    const auto derived = [&game](const QString& path) { return game.isEmpty() ? QString() : normalizePath(path); };

    CustomPathFieldState launcher{.useCustomPath = settings.useCustomGameExePath,
                                  .defaultPath = derived(getDefaultGameExecutable(game)),
                                  .customPath = settings.customGameExePath};
    // The launcher has its own check instead of overridePathExists(), because whether it must be a
    // file or a directory depends on the platform.
    launcher.pathExists = !launcher.useCustomPath || launcherExistsAt(launcher.customPath.value_or(launcher.defaultPath));
    state.customExecutablePathState = launcher;

    CustomPathFieldState mods{.useCustomPath = settings.hasCustomModsDir,
                              .defaultPath = derived(generateModsFolderPath(game)),
                              .customPath = settings.modsDir};
    mods.pathExists = overridePathExists(mods, false);
    state.customModsPathState = mods;

    CustomPathFieldState saves{.useCustomPath = settings.useCustomSavesPath,
                               .defaultPath = derived(generateSavesFolderPath(game)),
                               .customPath = settings.customSavesPath};
    saves.pathExists = overridePathExists(saves, false);
    state.customSavesPathState = saves;

    // The core folder is taken as joined, not normalised.
    CustomPathFieldState core{.useCustomPath = settings.useCustomCoreFolderPath,
                              .defaultPath = game.isEmpty() ? QString() : generateGameCorePath(game),
                              .customPath = settings.customCoreFolderPath};
    core.pathExists = overridePathExists(core, false);
    state.customCorePathState = core;
    return state;
}

// The change is applied to the settings handed in when the update runs, not to a copy read
// earlier, so it touches just the fields it names and leaves other edits standing. The call does
// not wait for the update's outcome.
void GamePathsSetupController::updateSettings(const std::function<void(Settings&)>& change) {
    container().notifier(appSettings).updateUnawaited([change](const Settings& settings) {
        return settings.copyWith(change);
    });
}

void GamePathsSetupController::updateGameRootFolderPath(const QString& text) {
    const QString folder = text.isEmpty() ? defaultGamePath().value_or(QString()) : text;
    const bool valid = validateGameRootFolderPath(folder);
    if (valid) {
        updateSettings([&folder](Settings& settings) {
            settings.gameDir = normalizePath(folder);
            // modsDir holds the override while that is on and the derived folder while it is off.
            // With the override off it therefore follows the game folder; with it on the stored
            // path stays, normalised, and an empty one becomes none.
            settings.modsDir = settings.hasCustomModsDir ? normalizedOrNone(settings.modsDir)
                                                         : normalizePath(generateModsFolderPath(folder));
        });
    }
    // Brought up to date from the settings first, so that the text shown is this one.
    const GamePathsSetupState current = state();
    setState(current.copyWith({.gamePathText = folder, .gamePathExists = valid}));
}

// Besides storing the switch this sets it in the state directly. The state is read after the
// settings update, so the copy starts from current values and changes nothing but the launcher's
// switch.
void GamePathsSetupController::toggleUseCustomExecutable(bool on) {
    updateSettings([on](Settings& settings) { settings.useCustomGameExePath = on; });
    const GamePathsSetupState current = state();
    setState(current.copyWith(
        {.customExecutablePathState = current.customExecutablePathState.copyWith({.useCustomPath = on})}));
}

// Stores the switch and leaves the state to build(), which runs again because this setting is
// among the watched ones and then checks the path in force. The savings in code are the same for
// the saves and core folders below.
void GamePathsSetupController::toggleUseCustomModsPath(bool on) {
    updateSettings([on](Settings& settings) { settings.hasCustomModsDir = on; });
}

void GamePathsSetupController::toggleUseCustomSavesPath(bool on) {
    updateSettings([on](Settings& settings) { settings.useCustomSavesPath = on; });
}

void GamePathsSetupController::toggleUseCustomCorePath(bool on) {
    updateSettings([on](Settings& settings) { settings.useCustomCoreFolderPath = on; });
}

// The answer goes into the state, but the typed text goes into neither the state nor the settings;
// submitCustomExecutablePath() is what stores it.
void GamePathsSetupController::updateCustomExecutablePath(const QString& text) {
    const GamePathsSetupState current = state();
    setState(current.copyWith({.customExecutablePathState = current.customExecutablePathState.copyWith(
                                   {.pathExists = launcherExistsAt(text)})}));
}

void GamePathsSetupController::updateCustomModsPath(const QString& text) { checkFolder(FolderField::mods, text); }
void GamePathsSetupController::updateCustomSavesPath(const QString& text) { checkFolder(FolderField::saves, text); }
void GamePathsSetupController::updateCustomCorePath(const QString& text) { checkFolder(FolderField::core, text); }

// Gives a pointer to member, so that applyFolderCheck() can change whichever of the three folder
// states it was asked about with one piece of code.
CustomPathFieldState GamePathsSetupState::*GamePathsSetupController::fieldMember(FolderField field) {
    switch (field) {
        case FolderField::mods: return &GamePathsSetupState::customModsPathState;
        case FolderField::saves: return &GamePathsSetupState::customSavesPathState;
        case FolderField::core: return &GamePathsSetupState::customCorePathState;
    }
    return &GamePathsSetupState::customModsPathState;
}

// Each call takes the next number for its field, and the answer carries that number back. If "/a"
// is check 1 and "/ab" is check 2, a late answer for "/a" finds 2 in folderGenerations_ and is
// dropped. The fields count separately, so typing in one does not void a check of another.
void GamePathsSetupController::checkFolder(FolderField field, const QString& text) {
    const quint64 generation = ++folderGenerations_[static_cast<int>(field)];
    auto* watcher = new QFutureWatcher<bool>(checkOwner_.get());
    // The handler is connected before setFuture(), so that a future which has already finished
    // still reports to it.
    QObject::connect(watcher, &QFutureWatcher<bool>::finished, watcher, [this, watcher, field, generation] {
        bool exists = false;
        try {
            // result() rethrows an exception that the check stored in its future; a check that
            // failed this way counts as a missing folder.
            exists = watcher->result();
        } catch (...) {
            exists = false;
        }
        // The watcher is still delivering its own signal here, so its deletion has to wait for the
        // event loop.
        watcher->deleteLater();
        applyFolderCheck(field, generation, exists);
    });
    watcher->setFuture(folderCheck_(text));
}

void GamePathsSetupController::applyFolderCheck(FolderField field, quint64 generation, bool exists) {
    // The field has moved on to another text since: that text's own check decides.
    if (generation != folderGenerations_[static_cast<int>(field)]) return;
    // The state is read when the answer arrives, not when the check began, so changes made to the
    // form in between are kept.
    GamePathsSetupState next = state();
    CustomPathFieldState& path = next.*fieldMember(field);
    // A path whose override is off counts as existing.
    if (!path.useCustomPath) return;
    path.pathExists = exists;
    setState(next);
}

// The launcher path is normalised before it is stored, unlike the three folders below, which are
// kept as typed. An empty text clears it.
void GamePathsSetupController::submitCustomExecutablePath(const QString& text) {
    updateSettings([&text](Settings& settings) { settings.customGameExePath = normalizedOrNone(text); });
}

// An empty text clears the stored folder. If the override is on, build() then falls back to
// checking the derived mods folder.
void GamePathsSetupController::submitCustomModsPath(const QString& text) {
    updateSettings([&text](Settings& settings) { settings.modsDir = folderAsTyped(text); });
}

void GamePathsSetupController::submitCustomSavesPath(const QString& text) {
    updateSettings([&text](Settings& settings) { settings.customSavesPath = folderAsTyped(text); });
}

void GamePathsSetupController::submitCustomCorePath(const QString& text) {
    updateSettings([&text](Settings& settings) { settings.customCoreFolderPath = folderAsTyped(text); });
}

QString CustomPathFieldText::initialText(const CustomPathFieldState& state) {
    return state.useCustomPath ? state.customPath.value_or(QString()) : state.defaultPath;
}

void CustomPathFieldText::typed(const QString& text, bool overrideOn) {
    if (overrideOn) lastTypedWhileOn_ = text;
}

// Switching off shows the derived path. Switching on prefers the text last typed while on, then
// the saved path, then the derived one. For example, "/x" typed while on gives way to "/game/mods"
// when switched off and comes back when switched on again, even if it was never saved.
std::optional<QString> CustomPathFieldText::textAfterChange(bool wasOn, const CustomPathFieldState& next) const {
    if (next.useCustomPath == wasOn) return std::nullopt;
    if (!next.useCustomPath) return next.defaultPath;
    if (lastTypedWhileOn_) return *lastTypedWhileOn_;
    return next.customPath.value_or(next.defaultPath);
}

const NotifierProvider<GamePathsSetupController> gamePathsControllerProvider("gamePathsController");
