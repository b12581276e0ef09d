# The layout of app/ in one place: which folders are user interface (halyx_app) and the
# levels of the core folders (halyx_core). Included by app/CMakeLists.txt and by the include
# check (check_include_levels.cmake).

# The levels, lowest first. A folder includes only folders of its own level or below. A file
# belongs to the longest folder prefix listed here; a core folder missing from the table fails
# the check, so every new folder is placed on purpose.
set(HALYX_LEVELS
  "utils"
  "utils/state utils/files utils/platform"
  "utils/logging utils/store utils/net l10n halyx"
  "starsector_json compression"
  "models"
  "catalog process_detection"
  "utils/search utils/game starsector_json/merge"
  "halyx/settings"
  "halyx/state"
  "themes mod_manager mod_records halyx/activity"
  "halyx/shell"
  "halyx/startup"
  "halyx/links"
  "widgets/filter_engine widgets/smart_search"
)

# The user interface sits above every level and may include anything: the root of app/, every
# ui/ folder, the bars, the first-run dialog and the shared widgets (but not the core logic kept
# under widgets/).
function(halyx_is_ui_place rel out)
  if(rel MATCHES "(^|/)ui/" OR NOT rel MATCHES "/" OR rel MATCHES "^(toolbar|onboarding)/"
     OR (rel MATCHES "^widgets/" AND NOT rel MATCHES "^widgets/(filter_engine|smart_search)/"))
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The level index of a core file, by its longest listed folder prefix; -1 when none matches.
function(halyx_level_of rel out_level out_folder)
  set(best_level -1)
  set(best_folder "")
  set(best_length 0)
  set(index 0)
  foreach(group IN LISTS HALYX_LEVELS)
    separate_arguments(folders UNIX_COMMAND "${group}")
    foreach(folder IN LISTS folders)
      string(LENGTH "${folder}/" length)
      string(SUBSTRING "${rel}" 0 ${length} head)
      if(head STREQUAL "${folder}/" AND length GREATER best_length)
        set(best_level ${index})
        set(best_folder ${folder})
        set(best_length ${length})
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out_level} ${best_level} PARENT_SCOPE)
  set(${out_folder} "${best_folder}" PARENT_SCOPE)
endfunction()
