# The program loads the spreadsheet writer, the zip library and the CSV parser at their first use
# (and the report module, with the charts and printing libraries):
# they are not on its list of libraries to load at start, and each still works through the
# program — an import from CSV, the summary table as .xlsx, an award sheet as .docx and figures
# with a chart as .xlsx.
# Arguments: -DPROGRAM=<quelvar> -DOBJDUMP=<objdump> -DWORK=<scratch folder>
#            -DDEFERRED=<sonames, comma-separated; empty when the build links them at start>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

string(REPLACE "," ";" DEFERRED "${DEFERRED}")
if(DEFERRED AND OBJDUMP)
  execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${PROGRAM}")
  endif()
  foreach(soname ${DEFERRED})
    string(FIND "${dump}" "NEEDED               ${soname}" at)
    if(NOT at LESS 0)
      message(FATAL_ERROR "${soname} is loaded at start again: a function of it that the program "
                          "now uses is missing from src/app/deferred_libraries.cpp")
    endif()
  endforeach()
endif()

# The charts and printing libraries come with the report module, loaded when a report window or
# command is first used.
if(OBJDUMP)
  execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  foreach(library libQt6Charts libQt6PrintSupport)
    string(FIND "${dump}" "NEEDED               ${library}" at)
    if(rc EQUAL 0 AND NOT at LESS 0)
      message(FATAL_ERROR "${library} is loaded at start: the program links a report module itself")
    endif()
  endforeach()
endif()

# The spreadsheet report watches the writer's temporary files through the program's own
# lxw_tmpfile; a writer loaded at first use calls it only when the program exports it.
if(OBJDUMP)
  execute_process(COMMAND "${OBJDUMP}" -T "${PROGRAM}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT symbols MATCHES "\\.text[^\n]* lxw_tmpfile\n")
    message(FATAL_ERROR "the program does not export lxw_tmpfile (src/app/CMakeLists.txt)")
  endif()
endif()

# The window to its first paint loads no image format plugin: its pictures are drawn, none is read
# from a file (the dynamic loader names each library it opens when LD_DEBUG=files).
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files QUELVAR_EXIT_AFTER_FIRST_PAINT=1
                        "${PROGRAM}" --data-dir "${WORK}/START"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE loaded)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the window did not start and paint: exit ${rc}\n${loaded}")
endif()
if(loaded MATCHES "file=[^\n]*/platforms/" AND loaded MATCHES "file=[^\n]*/imageformats/(lib[a-z0-9_]*)")
  message(FATAL_ERROR "the window loads the image format plugin ${CMAKE_MATCH_1} before it shows")
endif()

file(WRITE "${WORK}/records.csv" "成果名称,奖金总额,获奖年份\n注水工艺研究,1200,2001\n采油新方法,800,2002\n")
set(data "${WORK}/DATA")
function(run expect)
  execute_process(COMMAND "${PROGRAM}" --data-dir "${data}" ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "quelvar ${ARGN}: exit ${rc}\n${out}\n${err}")
  endif()
  string(FIND "${out}" "${expect}" at)
  if(at LESS 0)
    message(FATAL_ERROR "quelvar ${ARGN}: no \"${expect}\" in\n${out}")
  endif()
endfunction()
function(zip_holds file entry)
  # A zip file starts with "PK" and names each entry in plain text.
  file(READ "${file}" content HEX)
  string(HEX "${entry}" name)
  string(FIND "${content}" "${name}" at)
  if(NOT content MATCHES "^504b" OR at LESS 0)
    message(FATAL_ERROR "${file} is not an office file holding ${entry}")
  endif()
endfunction()

run("导入 2 条" import records.csv)
run("已输出 2 条记录" export summary.xlsx)
zip_holds("${WORK}/summary.xlsx" "xl/worksheets/sheet1.xml")
run("已输出第 1 条记录" award-sheet award.docx --record 1)
zip_holds("${WORK}/award.docx" "word/document.xml")
run("" stats --by 获奖年份 figures.xlsx)
zip_holds("${WORK}/figures.xlsx" "xl/charts/chart1.xml")
file(REMOVE_RECURSE "${WORK}")
