# Fails when the program loads at its start a library it should load only on first use (the
# loader lists what it would map, without running the program).
# Run by CTest: cmake -DPROGRAM=<program> -DLIBRARY=<soname> -P check_not_loaded_at_start.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT PROGRAM OR NOT LIBRARY)
  message(FATAL_ERROR "Pass -DPROGRAM=<program> -DLIBRARY=<soname>")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 "${PROGRAM}"
  OUTPUT_VARIABLE loaded RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT loaded MATCHES "libc\\.so")
  message(FATAL_ERROR "The loader listed nothing for ${PROGRAM} (${result}):\n${loaded}")
endif()
string(FIND "${loaded}" "${LIBRARY}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} loads ${LIBRARY} at its start:\n${loaded}")
endif()
