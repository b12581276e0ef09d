#pragma once

#include <QString>

// Where Halyx keeps its own files.
class Constants {
public:
    // The configuration folder; set once at start-up before anything reads it. Setting it
    // twice, or reading it before it is set, throws.
    static void setConfigDataFolderPath(const QString& path);
    static QString configDataFolderPath();
    static QString cacheDirPath();
    static QString viewerCacheDirPath();

    // Tests only: forget the configuration folder so the next test can set its own.
    static void resetConfigDataFolderPathForTests();
};
