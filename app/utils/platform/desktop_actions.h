#pragma once

#include <QString>

// Starts Halyx again and ends this run 200 ms later. False, and this run goes on, when the
// new instance could not be started.
bool restartApplication();

// Shows the file selected in the system's file manager; false when nothing could be started.
bool showInExplorer(const QString& file);
// Opens the folder with the system's default handler; false when nothing could be started.
bool openInExplorer(const QString& folder);
