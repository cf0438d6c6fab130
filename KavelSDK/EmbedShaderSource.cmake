# Writes one shader-dialect source file as a generated header holding its
# text as a state-text string literal, ready for a class's "shaderSourceCode"
# attribute: the source stays one file beside its class, with no second copy.
#   cmake -DSOURCE=<file.kglsl> -DNAME=<its path in the tree> -DHEADER=<out.h> -DSYMBOL=<identifier>
#         -P EmbedShaderSource.cmake
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
# The state-text string escapes: a backslash before a backslash or a quote.
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
set(delimiter "kglsl")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${SOURCE} contains the raw string delimiter )${delimiter}\"")
endif()
set(content "#pragma once\n\n// Generated from ${NAME}; edit that file.\n\nnamespace kavel::shadersource\n{\n")
string(APPEND content "inline constexpr char ${SYMBOL}[] = R\"${delimiter}(\"${text}\")${delimiter}\";\n}\n")
# Rewritten only when it changes, so that an unchanged source rebuilds nothing.
if(EXISTS "${HEADER}")
  file(READ "${HEADER}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${HEADER}" "${content}")
