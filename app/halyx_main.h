#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <QtCore/qglobal.h>

#include <optional>

class ProviderContainer;
class QIcon;
class QMainWindow;

// Set (to anything) in the environment, the program writes `windowShownLine` to standard output
// once its main window shows, and ends with 0: how a test sees that a Halyx started from
// somewhere (an installed copy) runs.
inline constexpr const char* exitWhenShownVariable = "HALYX_EXIT_WHEN_SHOWN";
inline constexpr const char* windowShownLine = "Halyx window shown";

// The application's name; on X11 also the class of its windows, which the desktop entry's
// StartupWMClass names so that the window is matched to the entry.
inline constexpr const char* halyxApplicationName = "Halyx";

// The program's side: builds the Qt application and the main window "Halyx" (10, 10, 1280 by
// 720, black, hidden until the application has built its first screen), hands the arguments
// without the program path, as UTF-8, to halyxAppMain, and runs the event loop until the
// window closes. Returns the process exit code.
Q_DECL_EXPORT int halyxMain(int argc, char* argv[]);

// Where the main window's icon comes from: the emblem as its own, or the application's, which
// halyxMain sets to the emblem once its images are read.
enum class MainWindowIcon { own, application };

// The main window as halyxMain makes it: title "Halyx", the emblem as its icon, at 10, 10, 1280
// by 720, black behind whatever the application has not covered yet, its frame following the
// system's dark mode.
Q_DECL_EXPORT void setUpMainWindow(QMainWindow& window, MainWindowIcon icon = MainWindowIcon::own);

// The sizes the desktop entry installs the emblem at.
inline constexpr int halyxWindowIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The emblem's images at those sizes; reads only resources, so it may run on any thread.
Q_DECL_EXPORT QList<QImage> halyxWindowIconImages();
// The emblem as an icon, from its images (UI thread).
Q_DECL_EXPORT QIcon halyxWindowIcon(const QList<QImage>& images);
// The emblem at the sizes the desktop entry installs, 16 to 256 pixels.
Q_DECL_EXPORT QIcon halyxWindowIcon();

// The emblem becomes the application's window icon once both its images are read (halyxMain
// reads them on a worker) and the start's first rows are painted: making its pixmaps and
// handing them to the window system takes the UI thread a few milliseconds the rows come before.
// Set once per process; a later call changes nothing.
Q_DECL_EXPORT void windowIconImagesRead(QList<QImage> images);
// Lets the window icon show once its images are read, when `container`'s first rows are painted
// (at once when no page waits for rows; never later than the rows' gate's bound).
Q_DECL_EXPORT void showWindowIconAfterFirstRows(ProviderContainer& container);
// Forgets the images and whether the icon was let show, so that a test can start over.
Q_DECL_EXPORT void resetWindowIconForTests();

// The application's entry point: runs the start-up and puts the application into `window`.
// `arguments` are the command-line arguments without the program path. Returns an exit code
// when the process is to end at once (its install link went to the running instance).
Q_DECL_EXPORT std::optional<int> halyxAppMain(const QStringList& arguments, QMainWindow& window);
