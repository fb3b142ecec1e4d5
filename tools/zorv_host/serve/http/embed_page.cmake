# cmake -DINPUT=<page.html> -DOUTPUT=<file.cpp> -P embed_page.cmake
# Writes the page as a C++ raw string, the definition of servePage().
file(READ ${INPUT} page)
string(FIND "${page}" ")zorvpage\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's delimiter )zorvpage\"")
endif()
file(WRITE ${OUTPUT} "// Made from ${INPUT} by embed_page.cmake.\n#include \"serve_page.h\"\n\n"
     "const std::string& servePage() {\n    static const std::string page = R\"zorvpage(${page})zorvpage\";\n"
     "    return page;\n}\n")
