# The guide's examples, taken out of docs/*.md at configure time.
#
# A fenced block is an example when the line before its opening fence is
#
#   <!-- example: NAME.EXT [plays MODULE] [with SCENARIO] -->
#
# zorv_docs_extract(<md file> <folder> <prefix>) writes each such block to <folder>/NAME.EXT
# (rewritten only when it changed, so an unchanged guide rebuilds nothing) and sets, in
# the caller's scope, <prefix>_NAMES (the file names, in the guide's order) and, for
# each, <prefix>_<NAME.EXT>_PLAYS and <prefix>_<NAME.EXT>_WITH (empty when not given).
#
# zorv_docs_builder_table(<md file> <prefix>) reads the table after the line
# <!-- builders -->: every row | `CALL` | `COMMAND` | gives one entry of <prefix>_CALLS
# and <prefix>_COMMANDS (two lists of the same length; ";" in a call is kept as "\;").
include_guard(GLOBAL)

# Splits the text in the variable <rest> at the first <needle>: <before> gets what
# stands before it, <rest> keeps the needle and what follows; no needle is an error.
macro(_zorv_docs_cut rest needle before error)
  string(FIND "${${rest}}" "${needle}" _zorv_docs_at)
  if(_zorv_docs_at EQUAL -1)
    message(FATAL_ERROR "${md}: ${error}")
  endif()
  string(SUBSTRING "${${rest}}" 0 ${_zorv_docs_at} ${before})
  string(SUBSTRING "${${rest}}" ${_zorv_docs_at} -1 ${rest})
endmacro()

function(zorv_docs_extract md folder prefix)
  file(READ "${md}" rest)
  set(names)
  set(opening "<!-- example: ")
  while(TRUE)
    string(FIND "${rest}" "${opening}" at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR at "${at} + 14")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    _zorv_docs_cut(rest " -->" marker "an example marker without its closing ' -->'")
    if(NOT marker MATCHES "^([A-Za-z0-9_.-]+)( plays ([A-Za-z0-9_]+))?( with ([A-Za-z0-9_.-]+))?$")
      message(FATAL_ERROR "${md}: the example marker '${marker}' is not 'NAME.EXT [plays MODULE] [with FILE]'")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(plays "${CMAKE_MATCH_3}")
    set(with "${CMAKE_MATCH_5}")
    # The opening fence is the next line; the block runs from the line after it to
    # the closing fence.
    if(NOT rest MATCHES "^ -->\n```[^\n]*\n")
      message(FATAL_ERROR "${md}: the example ${name} has no fenced block on the line after its marker")
    endif()
    string(LENGTH "${CMAKE_MATCH_0}" fence)
    string(SUBSTRING "${rest}" ${fence} -1 rest)
    _zorv_docs_cut(rest "```" block "the block of the example ${name} is not closed")
    if(name IN_LIST names)
      message(FATAL_ERROR "${md}: two examples are named ${name}")
    endif()
    list(APPEND names "${name}")
    file(WRITE "${folder}/${name}.new" "${block}")
    file(COPY_FILE "${folder}/${name}.new" "${folder}/${name}" ONLY_IF_DIFFERENT)
    file(REMOVE "${folder}/${name}.new")
    set(${prefix}_${name}_PLAYS "${plays}" PARENT_SCOPE)
    set(${prefix}_${name}_WITH "${with}" PARENT_SCOPE)
  endwhile()
  set(${prefix}_NAMES "${names}" PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${md}")
endfunction()

function(zorv_docs_builder_table md prefix)
  file(READ "${md}" text)
  string(FIND "${text}" "<!-- builders -->" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${md}: no <!-- builders --> line before the builder table")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(POP_FRONT lines)
  set(calls)
  set(commands)
  set(in_table FALSE)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^\\|")
      if(in_table)
        break()
      endif()
      continue()
    endif()
    set(in_table TRUE)
    if(line MATCHES "^\\| *`([^`]+)` *\\| *`([^`]+)` *\\|")
      string(REPLACE ";" "\\;" call "${CMAKE_MATCH_1}")
      list(APPEND calls "${call}")
      list(APPEND commands "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  list(LENGTH calls count)
  if(count EQUAL 0)
    message(FATAL_ERROR "${md}: the builder table after <!-- builders --> has no row | `CALL` | `COMMAND` |")
  endif()
  set(${prefix}_CALLS "${calls}" PARENT_SCOPE)
  set(${prefix}_COMMANDS "${commands}" PARENT_SCOPE)
endfunction()
