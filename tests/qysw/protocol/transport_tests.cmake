# Tests of the framing codecs, CRCs and endpoints.
list(APPEND QYSW_PROTOCOL_TRANSPORT_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/transport_test_support.h
  ${CMAKE_CURRENT_LIST_DIR}/crc_test.cpp)
