# The sample host writing into its own data root: the level editor's save (--save-batch)
# or the object screenshots (--capture) into the data folder itself. The folder is a
# data root already, so the writes add no root of their own, and the host must not take
# the data root away after them: the later phases still read their files (the run
# succeeds), and the data root is read-only again (the cut scene's chunk-file copy goes
# to its own folder, not into the data folder).
#
#   cmake -DHOST=<host> -DPLUGIN=<library> -DDATA=<data root> -DWORK=<empty folder>
#         -DOPTION=<--save-batch|--capture> -P WriteIntoTheDataRoot.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${DATA}/" DESTINATION "${WORK}/data")
file(GLOB_RECURSE before RELATIVE "${WORK}/data" "${WORK}/data/*")
if(OPTION STREQUAL "--save-batch")
  set(target "${WORK}/data/Saved.vbatch")
  set(written Saved.vbatch)
else()
  set(target "${WORK}/data")
  set(written Gate.png Player.png)
endif()
execute_process(COMMAND ${HOST} --plugin ${PLUGIN} --data ${WORK}/data ${OPTION} ${target} --cutscene CutScenes/Sample.xml
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(problems)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\ndone: [0-9]+ events" OR "${out}\n${err}" MATCHES "Sanitizer|runtime error|PANIC")
  string(REGEX MATCHALL "QuenvarelHost: [^\n]*" failures "${err}")
  list(APPEND problems "the run failed (${rc}): ${failures}")
endif()
file(GLOB_RECURSE after RELATIVE "${WORK}/data" "${WORK}/data/*")
list(REMOVE_ITEM after ${before})
list(SORT after)
if(NOT after STREQUAL "${written}")
  list(APPEND problems "the data folder gained ${after} (expected ${written})")
endif()
if(problems)
  string(LENGTH "${err}" n)
  if(n GREATER 4000)
    string(SUBSTRING "${err}" 0 4000 err)
  endif()
  message(FATAL_ERROR "${problems}\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
message("${OPTION} into the data root: the later phases read their files, the data root stays read-only")
