# The firmware-update state machine and what it needs beside the other libraries.
target_sources(quu_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/detector_readiness_checker.h
  ${CMAKE_CURRENT_LIST_DIR}/firmware_update_state_machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firmware_update_state_machine.h
  ${CMAKE_CURRENT_LIST_DIR}/monotonic_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monotonic_clock.h)
