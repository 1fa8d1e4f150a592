# Writes the sandbox script, followed by its data chunk, into the server's source as one text.
# The data comes last so that the script's line numbers stay those of sandbox.lua.
file(READ ${SCRIPT} script_text)
file(READ ${DATA} data_text)
set(MRV_SANDBOX_TEXT "${script_text}\n${data_text}")
if(MRV_SANDBOX_TEXT MATCHES "\\)MRVLUA")
  message(FATAL_ERROR "the sandbox script must not contain the text )MRVLUA")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
