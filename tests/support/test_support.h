#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A test's own scratch folder, removed when the test ends.
class TempFolderTest : public ::testing::Test {
protected:
    QTemporaryDir tempDir;
    QString path(const QString& relative = {}) const;
    // Writes a file below the temp folder (creating folders) and returns its absolute path.
    QString writeFile(const QString& relative, const QByteArray& content) const;
};

// The read-only fixtures shared with every developer: ../shared/fixtures.
QString fixturePath(const QString& relative = {});

// Copies a folder tree (for fixtures a test must change).
void copyTree(const QString& from, const QString& to);
