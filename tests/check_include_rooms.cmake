# cmake -DROOT=<source folder> -P check_include_rooms.cmake
cmake_minimum_required(VERSION 3.25)
# Fails when a source of a room includes a header of a room on its own floor or above
# it, naming the file, its line and both rooms. The floors, lowest first; a room may
# include from its own folder and from the floors below it:
set(floors
  "platform"
  "script_helper"
  "panel_script"
  "tools/module_call tools/module_image"
  "tools/host_model"
  "tools/zorv_host/base tools/test_host tools/recorder tools/script_fuzzer"
  "tools/zorv_host/run tools/zorv_host/check tools/zorv_host/serve tools/zorv_host/new"
  "tools/zorv_host/main")
# tools/zorv_host/base is that folder's own files but main.cpp (inputs, child processes,
# exit codes), which every subcommand uses; main.cpp is the program over all of them.
# The template of `zorv-host new` is a new script's text, not the desk's code. An include
# is found as the compiler finds it: beside the including file first, then anywhere in
# the tree by its path's end; a name that several headers share is a finding too. What
# the tree does not hold (the system's and the packages' headers) is not checked, and a
# header outside every room (tests/, bench/) is above them all.
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P check_include_rooms.cmake")
endif()
set(sources_of_rooms platform script_helper panel_script tools)
set(skipped "^tools/zorv_host/new/template/")

# room_of(PATH OUT_ROOM OUT_FLOOR): the room and floor of a path relative to ROOT; a
# floor of 1000 for a path in no room.
function(room_of path out_room out_floor)
  if(path MATCHES "^tools/zorv_host/main\\.cpp$")
    set(room tools/zorv_host/main)
  elseif(path MATCHES "^tools/zorv_host/([^/]+)/")
    set(room tools/zorv_host/${CMAKE_MATCH_1})
  elseif(path MATCHES "^tools/zorv_host/")
    set(room tools/zorv_host/base)
  elseif(path MATCHES "^(tools/[^/]+)/")
    set(room ${CMAKE_MATCH_1})
  elseif(path MATCHES "^([^/]+)/")
    set(room ${CMAKE_MATCH_1})
  else()
    set(room "the top folder")
  endif()
  set(floor 1000)
  set(index 0)
  foreach(rooms IN LISTS floors)
    string(REPLACE " " ";" rooms "${rooms}")
    if(room IN_LIST rooms)
      set(floor ${index})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out_room} ${room} PARENT_SCOPE)
  set(${out_floor} ${floor} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE headers RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.inc)
list(FILTER headers EXCLUDE REGEX "^(build|\\.git)/")
set(sources)
foreach(folder IN LISTS sources_of_rooms)
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.inc
       ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c ${ROOT}/${folder}/*.rc)
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "${skipped}")
list(LENGTH sources source_count)
if(source_count EQUAL 0)
  message(FATAL_ERROR "no sources of rooms under ${ROOT}")
endif()

set(findings)
set(include_count 0)
foreach(source IN LISTS sources)
  room_of(${source} from_room from_floor)
  get_filename_component(folder ${source} DIRECTORY)
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  file(READ ${ROOT}/${source} text)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "include[ \t]*[\"<]([^\">]+)[\">]" ignored "${line}")
    set(included ${CMAKE_MATCH_1})
    set(target)
    if(line MATCHES "\"" AND EXISTS ${ROOT}/${folder}/${included})
      get_filename_component(target ${ROOT}/${folder}/${included} ABSOLUTE)
      file(RELATIVE_PATH target ${ROOT} ${target})
    else()
      string(REGEX REPLACE "([][+.*?^$()|\\\\])" "\\\\\\1" tail "${included}")
      set(candidates ${headers})
      list(FILTER candidates INCLUDE REGEX "(^|/)${tail}$")
      list(LENGTH candidates count)
      if(count GREATER 1)
        string(REPLACE ";" ", " named "${candidates}")
        list(APPEND findings "${source}: #include ${included} names several headers: ${named}")
      elseif(count EQUAL 1)
        set(target ${candidates})
      endif()
    endif()
    if(NOT target)
      continue()
    endif()
    math(EXPR include_count "${include_count} + 1")
    room_of(${target} to_room to_floor)
    if(to_room STREQUAL from_room OR to_floor LESS from_floor)
      continue()
    endif()
    # The line's number, for the message.
    string(FIND "${text}" "${line}" offset)
    string(SUBSTRING "${text}" 0 ${offset} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks at)
    math(EXPR at "${at} + 1")
    if(to_floor EQUAL from_floor)
      set(how "a room beside it")
    else()
      set(how "a room above it")
    endif()
    list(APPEND findings "${source}:${at}: ${from_room} includes ${target} from ${to_room}, ${how}")
  endforeach()
endforeach()

if(findings)
  list(JOIN findings "\n" text)
  list(LENGTH findings count)
  message(NOTICE "${text}")
  message(FATAL_ERROR "${count} includes against the rooms' order, named above")
endif()
message(STATUS "${source_count} sources of rooms, ${include_count} includes of the tree's headers: each from below")
