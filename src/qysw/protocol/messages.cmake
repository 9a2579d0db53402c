# Buffers, big-endian reader and writer, control messages, commands, control centre, command exchange.
list(APPEND QYSW_PROTOCOL_MESSAGE_SOURCES)
