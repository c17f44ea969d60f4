# The sample host's level editor saves into a folder of its own in the temporary folder,
# made fresh for the run: a folder of its name that is there already (another run's, or
# anybody's) is neither emptied nor written into, and the run leaves nothing behind.
#
#   cmake -DHOST=<host> -DPLUGIN=<library> -DDATA=<data root> -DWORK=<empty folder> -P EditorFolder.cmake
file(REMOVE_RECURSE "${WORK}")
set(planted "${WORK}/QuenvarelHostEditor")
file(WRITE "${planted}/EditorSample.vbatch" "another run's save\n")
file(WRITE "${planted}/keep.txt" "kept\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK} ${HOST} --plugin ${PLUGIN} --data ${DATA} --quiet --editor
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR "${out}\n${err}" MATCHES "Sanitizer|runtime error|PANIC")
  message(FATAL_ERROR "the editor run failed (${rc}):\n${out}\n${err}")
endif()
set(problems)
if(NOT EXISTS "${planted}/keep.txt")
  list(APPEND problems "the folder that was there already was emptied")
else()
  file(READ "${planted}/EditorSample.vbatch" text)
  if(NOT text STREQUAL "another run's save\n")
    list(APPEND problems "a file of the folder that was there already was written")
  endif()
endif()
file(GLOB left RELATIVE "${WORK}" "${WORK}/*")
if(NOT left STREQUAL "QuenvarelHostEditor")
  list(APPEND problems "the temporary folder holds afterwards: ${left}")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message("the editor saved in a folder of its own and took it away")
