# cmake -DINPUT=<template folder> -DOUTPUT=<file.cpp> -P embed_template.cmake
# Writes every file of the new script's template as a C++ raw string: the definition
# of newScriptTemplate(), each entry its path inside the folder and its text.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${INPUT} ${INPUT}/*)
list(SORT files)
set(entries "")
foreach(file IN LISTS files)
  file(READ ${INPUT}/${file} text)
  string(FIND "${text}" ")zorvtemplate\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT}/${file} holds the raw string's delimiter )zorvtemplate\"")
  endif()
  string(APPEND entries "        {\"${file}\", R\"zorvtemplate(${text})zorvtemplate\"},\n")
endforeach()
file(WRITE ${OUTPUT} "// Made from ${INPUT} by embed_template.cmake.\n#include \"new_command.h\"\n\n"
     "const std::vector<template_file>& newScriptTemplate() {\n"
     "    static const std::vector<template_file> files = {\n${entries}    };\n    return files;\n}\n")
