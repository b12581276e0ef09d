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


# Whether the source at `rel` (a path below app/, or the same path below tests/) is user
# interface, by the lists HALYX_UI_PLACES and HALYX_CORE_PLACES_AMONG_UI (app/CMakeLists.txt).
function(halyx_is_ui_source rel result)
  get_filename_component(folder "${rel}" DIRECTORY)
  if(folder STREQUAL "")
    set(folder ".")
  endif()
  set(is_ui FALSE)
  foreach(core IN LISTS HALYX_CORE_PLACES_AMONG_UI)
    if(folder STREQUAL core OR folder MATCHES "^${core}/")
      set(is_ui CORE)
    endif()
  endforeach()
  if("/${folder}/" MATCHES "/ui/")
    set(is_ui TRUE)
  elseif(NOT is_ui STREQUAL "CORE")
    foreach(place IN LISTS HALYX_UI_PLACES)
      if(folder STREQUAL place OR (NOT place STREQUAL "." AND folder MATCHES "^${place}/"))
        set(is_ui TRUE)
      endif()
    endforeach()
  endif()
  if(NOT is_ui STREQUAL "TRUE")
    set(is_ui FALSE)
  endif()
  set(${result} ${is_ui} PARENT_SCOPE)
endfunction()
