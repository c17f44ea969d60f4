# The sample host quitting without shutting down, at the start of each of its phases in
# turn: the process ends through exit(0) with the engine, the plug-in and scripting
# still running, and the static objects of the engine and the library go in whatever
# order the run-time takes them. Every such end must be clean: exit code 0 and no
# report of the sanitizers (a use after free, a leak, undefined behaviour).
#
#   cmake -DHOST=<host> -DPLUGIN=<library> -DDATA=<data root> -DARGS=<host options>
#         [-DPHASES=<phases to try; all when not given>]
#         [-DAPPEND=<Lua files> -DWORK=<folder>] [-DEXPECT=<regex>] [-DREFUSE=<regex>]
#         -P ExitAtEveryPhase.cmake
#
# ARGS, PHASES and APPEND separate their items with "|". A full run first names the phases
# (its "-- <phase>" headings) and must itself succeed; its output must match EXPECT when
# given. The texts of APPEND's files are added to the data root's level script
# (scripts/Level.lua), which every run then takes from an overlay made in WORK. A run at a phase fails too when its output
# matches REFUSE.
string(REPLACE "|" ";" ARGS "${ARGS}")
if(DEFINED PHASES)
  string(REPLACE "|" ";" PHASES "${PHASES}")
endif()
if(DEFINED APPEND)
  file(READ "${DATA}/scripts/Level.lua" level)
  string(REPLACE "|" ";" APPEND "${APPEND}")
  foreach(file IN LISTS APPEND)
    file(READ "${file}" added)
    string(APPEND level "\n${added}")
  endforeach()
  file(REMOVE_RECURSE "${WORK}")
  file(WRITE "${WORK}/scripts/Level.lua" "${level}")
  list(APPEND ARGS --overlay "${WORK}")
endif()
set(run ${HOST} --plugin ${PLUGIN} --data ${DATA} ${ARGS})
execute_process(COMMAND ${run} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the full run failed (${rc}):\n${out}\n${err}")
endif()
if(DEFINED EXPECT AND NOT "${out}\n${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "the full run does not say \"${EXPECT}\":\n${out}\n${err}")
endif()
if(NOT DEFINED PHASES)
  string(REGEX MATCHALL "\n-- [^\n]+" headings "\n${out}")
  set(PHASES)
  foreach(h IN LISTS headings)
    string(REGEX REPLACE "^\n-- " "" h "${h}")
    list(APPEND PHASES "${h}")
  endforeach()
endif()
list(LENGTH PHASES count)
if(count EQUAL 0)
  message(FATAL_ERROR "no phases to try")
endif()
set(failed)
foreach(phase IN LISTS PHASES)
  execute_process(COMMAND ${run} --exit-at "${phase}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}\n${err}")
  set(refused FALSE)
  if(DEFINED REFUSE AND all MATCHES "${REFUSE}")
    set(refused TRUE)
  endif()
  if(NOT rc EQUAL 0 OR NOT all MATCHES "exit at \"${phase}\"" OR all MATCHES "Sanitizer|runtime error|PANIC" OR refused)
    list(APPEND failed "${phase}")
    string(LENGTH "${err}" n)
    if(n GREATER 6000)
      string(SUBSTRING "${err}" 0 6000 err)
    endif()
    message("== exit at \"${phase}\": exit code ${rc}\n${err}")
  else()
    message("exit at \"${phase}\": clean")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "unclean exit at: ${failed}")
endif()
message("clean exits at all ${count} phases")
