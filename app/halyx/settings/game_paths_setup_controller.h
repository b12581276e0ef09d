#pragma once

// The state behind the game-paths form of the settings page: the game folder and the four
// paths derived from it that the user may override one by one (launcher, mods, saves, core
// data). These paths only tell Halyx where to look; nothing here touches the game's files.

#include "utils/json.h"
#include "utils/state/provider_container.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// One overridable path.
struct CustomPathFieldState {
    bool useCustomPath = false;
    // Derived from the game folder; used while the override is off.
    QString defaultPath;
    // The override stored in the settings, kept while the override is off.
    std::optional<QString> customPath;
    // Whether the path in force exists; true whenever the override is off.
    bool pathExists = false;

    struct Changes {
        std::optional<bool> useCustomPath = {};
        std::optional<QString> defaultPath = {};
        // A present outer value replaces the path, also with absent.
        std::optional<std::optional<QString>> customPath = {};
        std::optional<bool> pathExists = {};
    };
    CustomPathFieldState copyWith(const Changes& changes) const;
    QString toString() const;
    bool operator==(const CustomPathFieldState&) const = default;
};

Json toJson(const CustomPathFieldState& state);
CustomPathFieldState customPathFieldStateFromJson(const Json& json);

struct GamePathsSetupState {
    // The game folder as shown and applied last.
    QString gamePathText;
    // Whether that folder holds the game's launcher.
    bool gamePathExists = false;
    CustomPathFieldState customExecutablePathState;
    CustomPathFieldState customModsPathState;
    CustomPathFieldState customSavesPathState;
    CustomPathFieldState customCorePathState;

    struct Changes {
        std::optional<QString> gamePathText = {};
        std::optional<bool> gamePathExists = {};
        std::optional<CustomPathFieldState> customExecutablePathState = {};
        std::optional<CustomPathFieldState> customModsPathState = {};
        std::optional<CustomPathFieldState> customSavesPathState = {};
        std::optional<CustomPathFieldState> customCorePathState = {};
    };
    GamePathsSetupState copyWith(const Changes& changes) const;
    QString toString() const;
    bool operator==(const GamePathsSetupState&) const = default;
};

Json toJson(const GamePathsSetupState& state);
GamePathsSetupState gamePathsSetupStateFromJson(const Json& json);

// The nine settings fields the form is derived from, selected together so that other settings
// changes leave the form alone.
struct GamePathsSettings {
    std::optional<QString> gameDir;
    std::optional<QString> customGameExePath;
    bool useCustomGameExePath = false;
    std::optional<QString> modsDir;
    bool hasCustomModsDir = false;
    std::optional<QString> customSavesPath;
    bool useCustomSavesPath = false;
    std::optional<QString> customCoreFolderPath;
    bool useCustomCoreFolderPath = false;
    bool operator==(const GamePathsSettings&) const = default;
};

extern const Provider<GamePathsSettings> gamePathsSettingsProvider;

// Computes the form's state from the settings (reading the disk for the existence checks) and
// writes the user's choices back through the settings notifier.
class GamePathsSetupController final : public Notifier<GamePathsSetupState> {
public:
    // Whether a folder exists, answered off the UI thread.
    using FolderCheck = std::function<QFuture<bool>(const QString& path)>;

    explicit GamePathsSetupController(FolderCheck folderCheck = {});
    ~GamePathsSetupController() override;
    GamePathsSetupController(const GamePathsSetupController&) = delete;
    GamePathsSetupController& operator=(const GamePathsSetupController&) = delete;

    GamePathsSetupState build(Ref& ref) override;

    // An empty text means the default game folder. A valid folder is saved (and with it the
    // game's mods folder unless the mods override is on); the text and its validity are shown
    // either way.
    void updateGameRootFolderPath(const QString& text);

    void toggleUseCustomExecutable(bool on);
    void toggleUseCustomModsPath(bool on);
    void toggleUseCustomSavesPath(bool on);
    void toggleUseCustomCorePath(bool on);

    // Check whether the typed path exists; the settings stay as they are. The launcher is
    // checked at once, the folders off the UI thread: a folder's result counts only while the
    // field still holds the text it checked.
    void updateCustomExecutablePath(const QString& text);
    void updateCustomModsPath(const QString& text);
    void updateCustomSavesPath(const QString& text);
    void updateCustomCorePath(const QString& text);

    void submitCustomExecutablePath(const QString& text);
    void submitCustomModsPath(const QString& text);
    void submitCustomSavesPath(const QString& text);
    void submitCustomCorePath(const QString& text);

private:
    enum class FolderField { mods = 0, saves = 1, core = 2 };
    void checkFolder(FolderField field, const QString& text);
    void applyFolderCheck(FolderField field, quint64 generation, bool exists);
    void updateSettings(const std::function<void(struct Settings&)>& change);
    static CustomPathFieldState GamePathsSetupState::*fieldMember(FolderField field);

    FolderCheck folderCheck_;
    // The newest check of each folder field; an older answer is stale.
    std::array<quint64, 3> folderGenerations_{};
    // Owns the watchers of running checks, so none answers into a controller that is gone.
    std::unique_ptr<QObject> checkOwner_;
};

// What a path field shows as its override is switched: the field keeps one text for its whole
// life and remembers the text last typed while its override was on.
class CustomPathFieldText {
public:
    // The first text: the saved custom path when the override is on (empty when none is
    // saved), else the derived path.
    static QString initialText(const CustomPathFieldState& state);

    // The user changed the text while the override was `overrideOn`.
    void typed(const QString& text, bool overrideOn);
    // The field's text after its configuration changed from one with `wasOn` to `next`; none
    // when the switch stayed and the text stays as it is.
    std::optional<QString> textAfterChange(bool wasOn, const CustomPathFieldState& next) const;

private:
    std::optional<QString> lastTypedWhileOn_;
};

// Kept for the life of the app.
extern const NotifierProvider<GamePathsSetupController> gamePathsControllerProvider;
