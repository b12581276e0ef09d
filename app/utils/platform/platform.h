#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What Halyx asks of the operating system, behind one interface: the real one for
// the machine it runs on, a fake in tests. Code reaches it through Platform::instance().
class Platform {
public:
    virtual ~Platform() = default;

    // Moves a file or folder to the trash. Throws FileSystemException when it cannot:
    // the caller decides whether to ask the user about deleting it for good.
    virtual void moveToTrash(const QString& path) = 0;
    // Whether the program runs with administrator (root) rights.
    virtual bool isElevated() const = 0;
    // Shows the file selected in the file manager; false when nothing could be started.
    virtual bool showInFileManager(const QString& path) = 0;
    // Opens a folder, file or web address with the system's default handler.
    virtual bool openWithDefaultHandler(const QString& pathOrUrl) = 0;
    // The game folder that the platform's own settings name (the Windows registry); none
    // where the platform keeps no such value. Throws when the lookup itself fails.
    virtual std::optional<QString> registryGameFolder() = 0;
    // The 7-Zip program to run, or empty when none is installed.
    virtual QString sevenZipExecutable() const = 0;
    // The display choices the game's own launcher stored (through the Java runtime's user
    // preferences: the Windows registry, on Linux a file in the home folder), by their plain
    // names ("fullscreen", "resolution", "sound", "numAASamples", "screenScale"); only text
    // values. Throws when the store cannot be opened (the launcher never ran for this user).
    virtual QHash<QString, QString> launcherPreferenceValues() = 0;
    // Starts a program detached from this one, with an argument list (never a shell).
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingFolder = {}) = 0;

    static Platform& instance();
    // Replaces the platform (tests); returns the previous one.
    static std::unique_ptr<Platform> setInstance(std::unique_ptr<Platform> platform);
};

// The platform of the machine Halyx runs on (Linux here).
class LinuxPlatform final : public Platform {
public:
    void moveToTrash(const QString& path) override;
    bool isElevated() const override;
    bool showInFileManager(const QString& path) override;
    bool openWithDefaultHandler(const QString& pathOrUrl) override;
    std::optional<QString> registryGameFolder() override { return std::nullopt; }
    QString sevenZipExecutable() const override;
    // Reads ~/.java/.userPrefs/com/fs/starfarer/prefs.xml.
    QHash<QString, QString> launcherPreferenceValues() override;
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingFolder = {}) override;
};

// The file in which the Java runtime keeps the game launcher's preferences for this user on
// Linux, below `homeFolder`.
QString javaUserPreferencesFile(const QString& homeFolder);
// The `<entry key value>` pairs of a Java preferences file. Throws HalyxException when the
// text is not well-formed XML.
QHash<QString, QString> parseJavaPreferencesXml(const QByteArray& xml);
