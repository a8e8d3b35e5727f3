# The help document's command-line section names every command the program has: the program lists
# its commands when given one it does not know (exit code 2), and each must appear in the help's
# command table as <code>NAME ….
# Arguments: -DPROGRAM=<quelvar> -DHELP=<Index.htm> -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${PROGRAM}" --data-dir "${WORK}/data" no-such-command
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "an unknown command should end with exit code 2, got ${rc}: ${err}")
endif()
string(REGEX MATCHALL "quelvar \\[--data-dir [^]]+\\] [a-z][a-z-]*" lines "${err}")
file(READ "${HELP}" help)
set(commands "")
foreach(line ${lines})
  string(REGEX REPLACE ".* ([a-z][a-z-]*)$" "\\1" name "${line}")
  list(APPEND commands ${name})
  string(FIND "${help}" "<code>${name} " at)
  if(at LESS 0)
    message(FATAL_ERROR "the help document's command table lacks the command ${name}")
  endif()
endforeach()
list(LENGTH commands count)
if(count EQUAL 0)
  message(FATAL_ERROR "the program listed no commands: ${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
