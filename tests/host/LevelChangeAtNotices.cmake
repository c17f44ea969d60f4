# The sample host changing the level from inside a notice, as a game does ("the player
# died, reload"): a handler of the host's own hears every notice of the hub's members, of
# the engine's callbacks, of the event boxes' contacts and of the script manager, and at
# one notice asks for a level change (--level-change-at N:ACTION[:before]). The engine
# carries the change out at its next safe point; the run must still end cleanly: exit
# code 0, no report of the sanitizers, and the "level change at notice N" line printed.
#
#   cmake -DHOST=<host> -DPLUGIN=<library> -DDATA=<data root> -DARGS=<host options>
#         -DORDERS=<after|before> [-DSTRIDE=<runs per action and order>] [-DSALT=<rotation>]
#         [-DEDGES=ON|OFF] -P LevelChangeAtNotices.cmake
#
# ARGS and ORDERS separate their items with "|". An order says where the handler hears
# the notices: after the host's other handlers, or before them.
#
# The sample is deterministic. For each order, a first run counts the notices with the
# handler in that order (--count-notices ORDER; where a notice raises others, the order
# decides which the handler hears first): T in all, and per callback how many, the first
# and the last. Then:
# - edges (unless EDGES is OFF): the first and the last notice of each kind of the hub's
#   members and of the event boxes' contacts, in ascending order; the i-th of them runs
#   with action (i + SALT) mod 4 of load, unload, dispose-all, remove when the handler
#   comes after the others, and with action (i + SALT + 2) mod 4 when it comes before,
#   so that the two orders together try each edge with two actions, and neighbouring
#   edges rotate through all four;
# - a stride (STRIDE, default 4): the 8 pairs of an action and an order share 8 x STRIDE
#   points spread evenly over the run, point k at notice 1 + k x T / (8 x STRIDE); the
#   pair c = 2 x action + order (order 0 after, 1 before) takes the points
#   k = 8 j + (c + SALT) mod 8 for j < STRIDE. So each action runs at STRIDE notices
#   across the whole run in each order, and the actions and orders cover different
#   notices (most of them notices of the frames and the render hooks, which are the most).
# SALT (default 0) turns both rotations, so that the host's modes, which share their
# first phases, are not tried with the same actions at the same notices.
set(actions load unload dispose-all remove)
if(NOT DEFINED STRIDE)
  set(STRIDE 4)
endif()
if(NOT DEFINED SALT)
  set(SALT 0)
endif()
if(NOT DEFINED EDGES)
  set(EDGES ON)
endif()
string(REPLACE "|" ";" ARGS "${ARGS}")
string(REPLACE "|" ";" ORDERS "${ORDERS}")
set(run ${HOST} --plugin ${PLUGIN} --data ${DATA} ${ARGS})
set(failed)
set(runs 0)
foreach(ORDER IN LISTS ORDERS)
  if(ORDER STREQUAL "after")
    set(order 0)
    set(suffix "")
  elseif(ORDER STREQUAL "before")
    set(order 1)
    set(suffix ":before")
  else()
    message(FATAL_ERROR "an order is after or before, not \"${ORDER}\"")
  endif()
  execute_process(COMMAND ${run} --count-notices ${ORDER} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR "${out}\n${err}" MATCHES "Sanitizer|runtime error|PANIC")
    message(FATAL_ERROR "the counting run failed (${rc}):\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "\nnotices: ([0-9]+)\n")
    message(FATAL_ERROR "the counting run printed no count:\n${out}")
  endif()
  set(total ${CMAKE_MATCH_1})

  set(edges)
  string(REGEX MATCHALL "\nnotices of [^\n]+" kinds "\n${out}")
  foreach(kind IN LISTS kinds)
    if(kind MATCHES "^\nnotices of (QuenvarelCallbackManager_cl|VQuenvarelSceneManager)::[A-Za-z0-9]+: [0-9]+, first ([0-9]+), last ([0-9]+)$")
      list(APPEND edges ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES edges)
  list(SORT edges COMPARE NATURAL)

  set(sample)
  if(EDGES)
    set(i 0)
    foreach(notice IN LISTS edges)
      math(EXPR a "(${i} + ${SALT} + 2 * ${order}) % 4")
      list(GET actions ${a} action)
      list(APPEND sample "${notice}:${action}${suffix}")
      math(EXPR i "${i} + 1")
    endforeach()
  endif()
  math(EXPR points "8 * ${STRIDE}")
  math(EXPR last "${STRIDE} - 1")
  foreach(a RANGE 3)
    list(GET actions ${a} action)
    math(EXPR c "2 * ${a} + ${order}")
    foreach(j RANGE ${last})
      math(EXPR k "8 * ${j} + (${c} + ${SALT}) % 8")
      math(EXPR notice "1 + ${k} * ${total} / ${points}")
      list(APPEND sample "${notice}:${action}${suffix}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES sample)

  list(LENGTH sample count)
  math(EXPR runs "${runs} + ${count}")
  foreach(spec IN LISTS sample)
    string(REGEX REPLACE ":.*" "" notice "${spec}")
    execute_process(COMMAND ${run} --level-change-at ${spec} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(all "${out}\n${err}")
    if(NOT rc EQUAL 0 OR all MATCHES "Sanitizer|runtime error|PANIC" OR NOT out MATCHES "level change at notice ${notice} \\(")
      list(APPEND failed "${spec}")
      string(REGEX MATCH "level change at notice [^\n]+" where "${out}")
      string(LENGTH "${err}" n)
      if(n GREATER 6000)
        string(SUBSTRING "${err}" 0 6000 err)
      endif()
      message("== ${spec} (${where}): exit code ${rc}\n${err}")
    else()
      message("${spec}: clean")
    endif()
  endforeach()
  message("${count} runs of ${total} notices, handler ${ORDER} the others (${ARGS})")
endforeach()
if(failed)
  message(FATAL_ERROR "unclean runs (${ARGS}): ${failed}")
endif()
message("${runs} clean runs (${ARGS})")
