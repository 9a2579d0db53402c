# Tests of buffers, the big-endian reader and writer, control messages, commands, control centre, command exchange.
list(APPEND QYSW_PROTOCOL_MESSAGE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/message_test_support.h
  ${CMAKE_CURRENT_LIST_DIR}/buffer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_centre_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_exchange_test.cpp)
