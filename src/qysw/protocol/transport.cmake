# Framing codecs, CRCs and endpoints.
list(APPEND QYSW_PROTOCOL_TRANSPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/crc16.h
  ${CMAKE_CURRENT_LIST_DIR}/crc16.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc8.h
  ${CMAKE_CURRENT_LIST_DIR}/crc8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notification_codes.h
  ${CMAKE_CURRENT_LIST_DIR}/ccobs1_codec.h
  ${CMAKE_CURRENT_LIST_DIR}/ccobs1_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dle16_escaped_codec.h
  ${CMAKE_CURRENT_LIST_DIR}/dle16_escaped_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seven_e_demarcated_codec.h
  ${CMAKE_CURRENT_LIST_DIR}/seven_e_demarcated_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usb_hid_endpoint.h
  ${CMAKE_CURRENT_LIST_DIR}/usb_hid_endpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_port_endpoint.h
  ${CMAKE_CURRENT_LIST_DIR}/serial_port_endpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_io_device_endpoint.h
  ${CMAKE_CURRENT_LIST_DIR}/qt_io_device_endpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_tcp_client_endpoint.h
  ${CMAKE_CURRENT_LIST_DIR}/qt_tcp_client_endpoint.cpp)
