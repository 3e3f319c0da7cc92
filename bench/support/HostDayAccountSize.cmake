# Checks the account sizes that examples/host/README.md gives for the
# counter's day against a run: writes the day with bench_HostDayBench, plays
# it through orvane-host as text and with --json, and compares the byte
# counts with the README's "writing N bytes of account, M with `--json`".
#   cmake -DBENCH=<bench_HostDayBench> -DHOST=<orvane-host> -DREADME=<README.md>
#         -DWORK=<scratch folder> -P HostDayAccountSize.cmake
foreach(variable BENCH HOST README WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "HostDayAccountSize.cmake needs -D${variable}=...")
  endif()
endforeach()

file(READ "${README}" readme)
string(REGEX MATCH "writing ([0-9,]+) bytes of account, ([0-9,]+) with `--json`" found "${readme}")
if(NOT found)
  message(FATAL_ERROR "${README} no longer says \"writing N bytes of account, M with `--json`\"")
endif()
string(REPLACE "," "" said_text "${CMAKE_MATCH_1}")
string(REPLACE "," "" said_json "${CMAKE_MATCH_2}")

file(MAKE_DIRECTORY "${WORK}")
set(day "${WORK}/counter.json")
execute_process(COMMAND "${BENCH}" "--write-counter-day=${day}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BENCH} --write-counter-day failed (${status})")
endif()

foreach(form text json)
  set(account "${WORK}/account.${form}")
  if(form STREQUAL "json")
    set(arguments --json)
  else()
    set(arguments)
  endif()
  # Played as the README plays it, from the day's folder: the account's first
  # line names the file.
  execute_process(COMMAND "${HOST}" ${arguments} counter.json WORKING_DIRECTORY "${WORK}" OUTPUT_FILE "${account}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "orvane-host ${arguments} ${day} exited with ${status}")
  endif()
  file(SIZE "${account}" size)
  file(REMOVE "${account}")
  if(NOT size EQUAL said_${form})
    message(FATAL_ERROR "the counter's day writes ${size} bytes of account (${form}); "
                        "${README} says ${said_${form}}: update it from this run")
  endif()
  message(STATUS "the counter's day writes ${size} bytes of account (${form}), as the README says")
endforeach()
file(REMOVE "${day}")
