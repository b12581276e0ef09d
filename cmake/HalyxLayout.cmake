# The layout of app/ in one place: which folders are user interface (halyx_app), the levels of
# the core folders (halyx_core) and those of the user interface. Included by app/CMakeLists.txt
# (and so seen by tests/, which sorts its sources the same way) and by the include check
# (check_include_levels.cmake).

# The places of the user interface: these folders below app/ with everything under them ("."
# is the root of app/ alone), and every folder named "ui" wherever it lies. The core logic
# that the layout keeps among the shared widgets is listed apart; its own widgets go in a ui/
# child.
set(HALYX_UI_PLACES . ui toolbar onboarding widgets)
set(HALYX_CORE_PLACES_AMONG_UI widgets/filter_engine widgets/smart_search widgets/mod_controls widgets/export widgets/mod_sources)

# The levels, lowest first. A folder includes only folders of its own level or below. A file
# belongs to the longest folder prefix listed here; a core folder missing from the table fails
# the check, so every new folder is placed on purpose.
set(HALYX_LEVELS
  "utils"
  "utils/state utils/files utils/platform"
  "utils/logging utils/store utils/net l10n halyx"
  "starsector_json compression vram_estimator/image_reader"
  "models"
  "catalog process_detection"
  "utils/search utils/game starsector_json/merge"
  "mod_tag_manager/models mod_manager/homebrew_grid mod_tag_manager"
  "halyx/settings widgets/filter_engine"
  "halyx/state vmparams themes tips"
  "mod_manager brannix halyx/changelog viewer_cache"
  "changelogs mod_records descriptions vram_estimator"
  "halyx/downloads hullmod_viewer ship_systems_manager fighter_viewer portraits companion_mod"
  "weapon_viewer"
  "ship_viewer"
  "faction_viewer"
  "halyx/activity"
  "mod_profiles"
  "halyx/shell"
  "halyx/startup"
  "mod_manager/install"
  "halyx/links halyx/self_update"
  "catalog/data"
  "dashboard launcher rules_autofresh widgets/smart_search widgets/mod_controls widgets/export widgets/mod_sources halyx/settings/debug"
)

# The levels of the user interface, lowest first, read the same way: a UI folder includes core
# folders and UI folders of its own level or below; a UI file in a folder the table does not
# place fails the check. "." is the root of app/ alone.
set(HALYX_UI_LEVELS
  "widgets/controls widgets/tooltip widgets/layout widgets/icons"
  "widgets"
  "widgets/mod_controls/ui"
  "mod_manager/homebrew_grid/ui"
  "about/ui brannix/ui catalog/ui dashboard/ui halyx/activity/ui halyx/changelog/ui halyx/downloads/ui halyx/links/ui halyx/self_update/ui halyx/settings/ui launcher/ui mod_manager/ui mod_profiles/ui mod_records/ui mod_tag_manager/ui rules_autofresh/ui tips/ui vmparams/ui hullmod_viewer/ui weapon_viewer/ui ship_viewer/ui faction_viewer/ui portraits/ui vram_estimator/ui"
  "ui toolbar onboarding"
  "."
)
# The features' ui/ folders that hold a page of the shell. A page never includes another
# page's folder: what two pages share moves down into widgets/ (or the feature's core).
set(HALYX_UI_PAGES brannix/ui catalog/ui dashboard/ui mod_manager/ui mod_profiles/ui halyx/settings/ui tips/ui
    hullmod_viewer/ui weapon_viewer/ui ship_viewer/ui faction_viewer/ui portraits/ui vram_estimator/ui)
# Page-to-page includes that remain for now, as "<from>><to>", each with its reason. None: what
# only the shell can join, it hands in (ui/page_parts.h).
set(HALYX_UI_PAGE_INCLUDES_ALLOWED)
# Folders kept apart from the rest of the folder they lie in, as "<folder>:<parent>": of the
# parent they include only themselves. The data grid serves every viewer, so it knows nothing
# else of mod_manager/, in its core and in its ui/.
set(HALYX_KEPT_APART "mod_manager/homebrew_grid:mod_manager")

# Whether the file at `rel` (a path below app/, or the same path below tests/) is user
# interface, by HALYX_UI_PLACES and HALYX_CORE_PLACES_AMONG_UI.
function(halyx_is_ui_place rel out)
  get_filename_component(folder "${rel}" DIRECTORY)
  if(folder STREQUAL "")
    set(folder ".")
  endif()
  set(is_ui FALSE)
  if("/${folder}/" MATCHES "/ui/")
    set(is_ui TRUE)
  else()
    foreach(place IN LISTS HALYX_UI_PLACES)
      if(folder STREQUAL place OR (NOT place STREQUAL "." AND folder MATCHES "^${place}/"))
        set(is_ui TRUE)
      endif()
    endforeach()
    foreach(core IN LISTS HALYX_CORE_PLACES_AMONG_UI)
      if(folder STREQUAL core OR folder MATCHES "^${core}/")
        set(is_ui FALSE)
      endif()
    endforeach()
  endif()
  set(${out} ${is_ui} PARENT_SCOPE)
endfunction()
# The level index of a file in the level table named `table` (HALYX_LEVELS or
# HALYX_UI_LEVELS), by its longest listed folder prefix ("." holds the files at the root of
# app/ alone); -1 when none matches.
function(halyx_level_in table rel out_level out_folder)
  set(best_level -1)
  set(best_folder "")
  set(best_length 0)
  set(index 0)
  foreach(group IN LISTS ${table})
    separate_arguments(folders UNIX_COMMAND "${group}")
    foreach(folder IN LISTS folders)
      if(folder STREQUAL ".")
        if(NOT rel MATCHES "/" AND best_length EQUAL 0)
          set(best_level ${index})
          set(best_folder ".")
        endif()
        continue()
      endif()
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

# The level index of a core file; -1 when none matches.
function(halyx_level_of rel out_level out_folder)
  halyx_level_in(HALYX_LEVELS "${rel}" level folder)
  set(${out_level} ${level} PARENT_SCOPE)
  set(${out_folder} "${folder}" PARENT_SCOPE)
endfunction()
