# Fails when a library binds to itself data that another library or the program may define too
# (it would then hold a second copy, and a flag set on one side would go unseen on the other), or
# when a program copies a library's data into itself (the library, bound to its own copy, would
# no longer see the program's).
# Run by CTest: cmake -DREADELF=<readelf> -DLIBRARIES=<a.so;b.so> -DSHARED_LISTS=<a.list;b.list>
#   -DPROGRAMS=<program;...> -P check_shared_data.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT READELF OR NOT LIBRARIES OR NOT SHARED_LISTS OR NOT PROGRAMS)
  message(FATAL_ERROR "Pass -DREADELF=, -DLIBRARIES=, -DSHARED_LISTS= and -DPROGRAMS=")
endif()
set(problems "")
foreach(library list_file IN ZIP_LISTS LIBRARIES SHARED_LISTS)
  file(READ "${list_file}" listed)
  execute_process(COMMAND ${READELF} --dyn-syms -W "${library}" OUTPUT_VARIABLE symbols
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} failed on ${library}")
  endif()
  # "Num: Value Size Type Bind Vis Ndx Name": defined (numbered section), exported data.
  string(REGEX MATCHALL "OBJECT +(WEAK|UNIQUE) +DEFAULT +[0-9]+ [^ \n]+" shared "${symbols}")
  if(NOT shared)
    string(APPEND problems "  ${library}: no weak or unique data found; is it the library?\n")
  endif()
  foreach(entry IN LISTS shared)
    string(REGEX REPLACE ".* ([^ ]+)$" "\\1" name "${entry}")
    string(REGEX REPLACE "@.*" "" name "${name}")
    if(name MATCHES "^_ZT[VIS]")
      continue()
    endif()
    string(FIND "${listed}" "\"${name}\";" at)
    if(at EQUAL -1)
      string(APPEND problems "  ${library}: ${name} is bound to its own copy\n")
    endif()
  endforeach()
endforeach()
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${READELF} -r -W "${program}" OUTPUT_VARIABLE relocations
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} failed on ${program}")
  endif()
  string(REGEX MATCHALL "R_X86_64_COPY[^\n]*" copies "${relocations}")
  foreach(copy IN LISTS copies)
    string(APPEND problems "  ${program} copies a library's data: ${copy}\n")
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Data shared between the libraries and the programs:\n${problems}")
endif()
