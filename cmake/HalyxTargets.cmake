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

function(halyx_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -fdiagnostics-color=always)
endfunction()
