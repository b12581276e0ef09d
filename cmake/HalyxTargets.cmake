# Shared build settings for every Halyx target.

set(HALYX_PCH_HEADERS
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QList>
  <QtCore/QHash>
  <QtCore/QMap>
  <QtCore/QObject>
  <QtCore/QDir>
  <QtCore/QFile>
  <QtCore/QFileInfo>
  <QtCore/QTimer>
  <QtCore/QDateTime>
  <functional>
  <memory>
  <optional>
  <vector>
  <string>
)

# Test programs: the headers nearly every test reads, parsed once into one precompiled header
# per kind of test program (core, widgets) that all programs of the kind share.
set(HALYX_TEST_PCH_HEADERS
  ${HALYX_PCH_HEADERS}
  <QtCore/QByteArray>
  <QtCore/QCoreApplication>
  <QtCore/QElapsedTimer>
  <QtCore/QPointer>
  <QtCore/QRegularExpression>
  <QtCore/QSet>
  <QtCore/QTemporaryDir>
  <algorithm>
  <array>
  <chrono>
  <coroutine>
  <map>
  <set>
  <unordered_map>
  <variant>
  <nlohmann/json.hpp>
  <qcoro/qcorotask.h>
  <qcoro/qcorotimer.h>
  <gtest/gtest.h>
)

# Widget programs add the widget headers their sources read most.
set(HALYX_UI_PCH_HEADERS
  <QtWidgets/QWidget>
  <QtWidgets/QApplication>
  <QtWidgets/QLabel>
  <QtWidgets/QVBoxLayout>
  <QtGui/QPainter>
)

# Test code is compiled for a short build, not for speed: without optimisation the test sources
# compile in about half the time, and the code they exercise (halyx_core, halyx_app) keeps the
# build type's optimisation. The last -O on the command line wins.
set(HALYX_TEST_COMPILE_OPTIONS -O0)
# Test sources are compiled a few at a time in one unit (see tests/CMakeLists.txt); the helpers
# of a test file stay in its anonymous namespace, so two files of one folder must not give
# different helpers the same name.
option(HALYX_TEST_UNITY_BUILD "Compile the test sources of a folder in batches" ON)
set(HALYX_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per batch")

function(halyx_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -fdiagnostics-color=always)
endfunction()

