# Buffers, big-endian reader and writer, control messages, commands, control centre, command exchange.
list(APPEND QYSW_PROTOCOL_MESSAGE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/notifier.h
  ${CMAKE_CURRENT_LIST_DIR}/buffer.h
  ${CMAKE_CURRENT_LIST_DIR}/buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/endian.h
  ${CMAKE_CURRENT_LIST_DIR}/endian.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_portal.h
  ${CMAKE_CURRENT_LIST_DIR}/codec.h
  ${CMAKE_CURRENT_LIST_DIR}/endpoint.h
  ${CMAKE_CURRENT_LIST_DIR}/file_id.h
  ${CMAKE_CURRENT_LIST_DIR}/control_message.h
  ${CMAKE_CURRENT_LIST_DIR}/control_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commands.h
  ${CMAKE_CURRENT_LIST_DIR}/control_centre.h
  ${CMAKE_CURRENT_LIST_DIR}/control_centre.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_exchange.h
  ${CMAKE_CURRENT_LIST_DIR}/command_exchange.cpp)
