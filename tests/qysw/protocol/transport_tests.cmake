# Tests of the framing codecs, CRCs and endpoints.
list(APPEND QYSW_PROTOCOL_TRANSPORT_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/transport_test_support.h
  ${CMAKE_CURRENT_LIST_DIR}/crc_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codec_round_trip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ccobs1_codec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dle16_escaped_codec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seven_e_demarcated_codec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usb_hid_endpoint_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_port_endpoint_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_io_device_endpoint_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_tcp_client_endpoint_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hid_simulator_test.cpp)
