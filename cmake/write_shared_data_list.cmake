# Writes the linker's dynamic list for a library: the data that may be defined in more than one
# library (static locals of inline functions, static members of templates, inline variables and
# their guards) and so must stay one object for the whole program. Everything else the library
# defines is bound to its own definition at link time (-Bsymbolic), which spares the loader a
# symbol look-up for each of its own vtables and type infos at every start.
# Run before the library's link: cmake -DOBJECT_DIR=<its object folder> -DNM=<nm> -DOUT=<list>
#   -P write_shared_data_list.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT OBJECT_DIR OR NOT NM OR NOT OUT)
  message(FATAL_ERROR "Pass -DOBJECT_DIR=<object folder> -DNM=<nm> -DOUT=<list file>")
endif()
file(GLOB_RECURSE objects "${OBJECT_DIR}/*.o")
if(NOT objects)
  message(FATAL_ERROR "No object file below ${OBJECT_DIR}")
endif()
# nm -P: "name type value size"; u is a unique object, V/v a weak one. Vtables and type infos
# (_ZTV, _ZTI, _ZTS) are weak too, but two copies of them only cost a string comparison; the
# personality routine's reference (DW.ref.) and Qt's version tag are hidden in each library.
execute_process(COMMAND ${NM} -P --defined-only ${objects}
  COMMAND grep -E "^[^ ]+ [uVv] "
  OUTPUT_VARIABLE listing RESULTS_VARIABLE results)
list(GET results 0 nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${OBJECT_DIR}: ${nm_result}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+ [uVv] " entries "${listing}")
set(names "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\n?([^ ]+) .*" "\\1" name "${entry}")
  if(NOT name MATCHES "^(_ZT[VIS]|DW\\.ref\\.|qt_version_tag_use$)")
    list(APPEND names "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name IN LISTS names)
  string(APPEND text "  \"${name}\";\n")
endforeach()
# A list needs one entry; this name is defined nowhere.
string(APPEND text "  \"halyx_no_shared_data\";\n};\n")
# An unchanged list keeps its date, so nothing that depends on it relinks.
file(CONFIGURE OUTPUT "${OUT}" CONTENT "${text}" @ONLY)
