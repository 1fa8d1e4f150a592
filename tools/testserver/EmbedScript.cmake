# Writes a Lua file into the server's source as a function returning its text.
# -DINPUT=file.lua -DOUTPUT=file.cpp -DFUNCTION=name -DHEADER=name.h
file(READ ${INPUT} text)
if(text MATCHES "\\)MRVLUA")
  message(FATAL_ERROR "${INPUT} must not contain the text )MRVLUA")
endif()
file(WRITE ${OUTPUT} "// Made by the build from ${INPUT}.\n#include \"${HEADER}\"\n\n"
     "std::string_view ${FUNCTION}() {\n    return R\"MRVLUA(${text})MRVLUA\";\n}\n")
