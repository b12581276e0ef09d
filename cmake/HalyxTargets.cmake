# Shared build settings for every Halyx target.

# Precompiled for every library and program: Qt's core types, the standard library, JSON and
# coroutines, which more than half of the sources read through the record and state headers.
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
  <QtCore/QByteArray>
  <QtCore/QCoreApplication>
  <QtCore/QPointer>
  <QtCore/QRegularExpression>
  <QtCore/QSet>
  <algorithm>
  <array>
  <chrono>
  <coroutine>
  <deque>
  <functional>
  <map>
  <memory>
  <optional>
  <set>
  <string>
  <unordered_map>
  <variant>
  <vector>
  <nlohmann/json.hpp>
  <qcoro/qcorotask.h>
  <qcoro/qcorotimer.h>
  ${PROJECT_SOURCE_DIR}/app/utils/state/provider_container.h
)

# Test programs add what nearly every test reads; one precompiled header per kind of test
# program (core, widgets) serves all programs of the kind.
set(HALYX_TEST_PCH_HEADERS
  ${HALYX_PCH_HEADERS}
  <QtCore/QElapsedTimer>
  <QtCore/QTemporaryDir>
  <gtest/gtest.h>
)

# Widget code adds the widget headers its sources read most.
set(HALYX_UI_PCH_HEADERS
  <QtGui/QColor>
  <QtGui/QPainter>
  <QtGui/QPainterPath>
  <QtGui/QMouseEvent>
  <QtWidgets/QWidget>
  <QtWidgets/QApplication>
  <QtWidgets/QLabel>
  <QtWidgets/QVBoxLayout>
  <QtWidgets/QHBoxLayout>
  <QtWidgets/QPushButton>
  <QtWidgets/QToolButton>
  <QtWidgets/QScrollArea>
  <QtWidgets/QDialog>
  <QtWidgets/QFrame>
  <QtWidgets/QLineEdit>
)

# Test code is compiled for a short build, not for speed: without optimisation a test source
# compiles in about two thirds of the time, and the code it exercises (halyx_core, halyx_app) keeps the
# build type's optimisation. The last -O on the command line wins.
set(HALYX_TEST_COMPILE_OPTIONS -O0)
# Test sources are compiled many at a time in one unit (see tests/CMakeLists.txt): each unit
# loads the 200 MB precompiled header and instantiates GoogleTest's and the state container's
# templates again, so 32 a unit costs about a sixth less CPU than 8, and a test program is still
# one or two units. The helpers of a test file stay in its anonymous namespace, so two files of
# one folder must not give different helpers the same name.
option(HALYX_TEST_UNITY_BUILD "Compile the test sources of a folder in batches" ON)
set(HALYX_TEST_UNITY_BATCH 32 CACHE STRING "Test sources per batch")
# The libraries' sources, likewise: files of one folder sit side by side in a batch, so their
# anonymous-namespace helpers need distinct names too (or the file is left out of the batches
# with SKIP_UNITY_BUILD_INCLUSION).
option(HALYX_LIB_UNITY_BUILD "Compile the libraries' sources in batches" ON)
set(HALYX_LIB_UNITY_BATCH 8 CACHE STRING "Library sources per batch")
# The core library takes twice as many a batch (about an eighth less CPU for each of its files):
# no page lives there, so the rebuild after a change to a page does not wait for a larger batch.
set(HALYX_CORE_UNITY_BATCH 16 CACHE STRING "Core library sources per batch")

function(halyx_target_defaults target)
  # Designated initializers leave fields to their defaults on purpose; GCC 12 still warns of each.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
    -fdiagnostics-color=always)
  halyx_moc_only_if_needed(${target})
endfunction()

# moc runs only for a target whose own sources declare a moc'd class (the libraries compile the
# moc code of theirs): elsewhere AUTOMOC still adds its step and an empty file compiled with the
# precompiled header, about a second for each program.
function(halyx_moc_only_if_needed target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(src IN LISTS sources)
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${source_dir}/${src}")
    endif()
    if(EXISTS "${src}")
      file(STRINGS "${src}" moc_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(moc_lines)
        return()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()
