# Writes the sandbox script, followed by its data chunk, into the server's source as one text,
# and each part it includes as a text of its own, named as include names it.
# The data comes last so that the script's line numbers stay those of sandbox.lua.
file(READ ${SCRIPT} script_text)
file(READ ${DATA} data_text)
# SONG_HEADERS: the sample songs' chart headers, which the start hands out as note settings.
set(headers_text "SONG_HEADERS = {}\n")
foreach(header ${HEADERS})
  get_filename_component(song ${header} NAME)
  string(REGEX REPLACE "\\..*$" "" song ${song})
  file(READ ${header} hex HEX)
  # Lua 5.1 strings take bytes as decimal escapes.
  string(LENGTH "${hex}" digits)
  set(escaped "")
  set(at 0)
  while(at LESS digits)
    string(SUBSTRING "${hex}" ${at} 2 pair)
    math(EXPR byte "0x${pair}")
    string(APPEND escaped "\\${byte}")
    math(EXPR at "${at} + 2")
  endwhile()
  string(APPEND headers_text "SONG_HEADERS.${song} = \"${escaped}\"\n")
endforeach()
# JUDGE_SCRIPT: the sample data's reference judge script, which the sandbox hands out.
file(READ ${JUDGE} judge_text)
if(judge_text MATCHES "]==]")
  message(FATAL_ERROR "the judge script must not contain the text ]==]")
endif()
set(MRV_SANDBOX_TEXT
    "${script_text}\n${data_text}\n${headers_text}JUDGE_SCRIPT = [==[\n${judge_text}]==]\n")
if(MRV_SANDBOX_TEXT MATCHES "\\)MRVLUA")
  message(FATAL_ERROR "the sandbox script must not contain the text )MRVLUA")
endif()
# The parts, by their paths below PARTS_ROOT ("sandbox/room.lua").
set(MRV_SANDBOX_PARTS "")
foreach(part ${PARTS})
  file(RELATIVE_PATH part_name ${PARTS_ROOT} ${part})
  file(READ ${part} part_text)
  if(part_text MATCHES "\\)MRVLUA")
    message(FATAL_ERROR "${part} must not contain the text )MRVLUA")
  endif()
  string(APPEND MRV_SANDBOX_PARTS
         "        {\"${part_name}\", R\"MRVLUA(${part_text})MRVLUA\"},\n")
endforeach()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
