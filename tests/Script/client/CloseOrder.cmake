# Runs rows of the close-order table (Script/client/close_order.lua says what a row is) and
# fails naming every row that went wrong: its act's finalizer did not end with its "done" line,
# it printed "FAILED", the run did not end cleanly, or a sanitizer reported anything (a leak
# included: the state's close is where what the module's handles held must have gone).
#
# In the stock interpreter, one process per row (a process closes one state):
#   cmake -DMODE=stock -DLUA=<lua5.1> -DENGINE=<libVisionEngine.so> -DLIB=<libQuenvarel.so>
#         -DMODELS=<the models library> -DMODELS_ROOT=<its data root>
#         [-DPRELOAD=<the sanitizer run-time>] -DROWMAKER=<close_order.lua> -DROWS=<rows> -P CloseOrder.cmake
# As the sample's level script, the rows of ROWS in one run of the host (their level script
# makes them all); when that run fails, each row runs alone, so that the failure names its rows:
#   cmake -DMODE=host -DHOST=<QuenvarelHost> -DPLUGIN=<libQuenvarel.so> -DDATA=<data root>
#         -DWORK=<folder> -DROWMAKER=<close_order.lua> -DROWS=<rows> [-DALONE=ON] -P CloseOrder.cmake
# ROWS separates its rows with "|", a row's words with "." ("keeper.collect.before"). ALONE
# runs each row of a host group in a run of its own from the start (rows whose finalizers
# nest to Lua's limit of C calls skip the other rows' finalizers).
string(REPLACE "|" ";" ROWS "${ROWS}")
set(bad "Sanitizer|runtime error|ERROR: |FAILED|PANIC|QuenvarelHost:")

# Checks a run's output for the rows: sets `failing` to the rows whose line is missing or bad.
function(check_rows out rc rows)
  set(failing)
  foreach(row IN LISTS rows)
    string(REPLACE "." " " words "${row}")
    if(NOT rc EQUAL 0 OR out MATCHES "${bad}" OR NOT out MATCHES "close order ${words}: [^\n]*done")
      list(APPEND failing "${row}")
    endif()
  endforeach()
  set(failing "${failing}" PARENT_SCOPE)
endfunction()

function(show row out)
  string(LENGTH "${out}" n)
  if(n GREATER 8000)
    string(SUBSTRING "${out}" 0 8000 out)
    set(out "${out}\n...")
  endif()
  message("== close order ${row}:\n${out}")
endfunction()

set(failed)
if(MODE STREQUAL "stock")
  set(env ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0)
  if(PRELOAD)
    list(APPEND env LD_PRELOAD=${PRELOAD})
  endif()
  foreach(row IN LISTS ROWS)
    string(REPLACE "." ";" words "${row}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${LUA} ${ROWMAKER} ${ENGINE} ${LIB} ${words} ${MODELS} ${MODELS_ROOT}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    check_rows("${out}\n${err}" "${rc}" "${row}")
    if(failing)
      list(APPEND failed "${row}")
      show("${row}" "exit code ${rc}\n${out}\n${err}")
    endif()
  endforeach()
elseif(MODE STREQUAL "host")
  file(READ ${ROWMAKER} maker)
  # One run of the host with the rows' level script; answers its output and exit code.
  function(run_host name rows)
    set(listed)
    foreach(row IN LISTS rows)
      string(REPLACE "." " " words "${row}")
      string(APPEND listed "  \"${words}\",\n")
    endforeach()
    set(overlay ${WORK}/${name})
    file(REMOVE_RECURSE ${overlay})
    file(WRITE ${overlay}/scripts/Level.lua "CLOSE_ORDER_ROWS = {\n${listed}}\n${maker}")
    execute_process(COMMAND ${HOST} --plugin ${PLUGIN} --data ${DATA} --overlay ${overlay}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT out MATCHES "\ndone: [0-9]+ events")
      set(rc "${rc} (the run did not finish)")
    endif()
    set(out "${out}\n${err}" PARENT_SCOPE)
    set(rc "${rc}" PARENT_SCOPE)
  endfunction()
  set(alone "${ROWS}")
  if(NOT ALONE)
    run_host(group "${ROWS}")
    check_rows("${out}" "${rc}" "${ROWS}")
    set(alone "${failing}")
    if(failing)
      show("group" "exit code ${rc}\n${out}")
      message("the group's run failed; its rows run alone")
    endif()
  endif()
  foreach(row IN LISTS alone)
    run_host(${row} "${row}")
    check_rows("${out}" "${rc}" "${row}")
    if(failing)
      list(APPEND failed "${row}")
      show("${row}" "exit code ${rc}\n${out}")
    endif()
  endforeach()
  # A group that failed only when its rows ran together fails too.
  if(NOT ALONE AND alone AND NOT failed)
    set(failed "together: ${alone}")
  endif()
else()
  message(FATAL_ERROR "MODE is stock or host")
endif()
list(LENGTH ROWS count)
if(failed)
  message(FATAL_ERROR "close order rows that failed: ${failed}")
endif()
message("close order: all ${count} rows clean")
