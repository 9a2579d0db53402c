# The firmware-update state machine, driven through its public interface against
# in-process fakes in the global registries.
quu_add_test(test_app_state_machine
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/firmware_update_state_machine_install_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/firmware_update_state_machine_search_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state_machine_fakes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state_machine_fakes.h
    ${CMAKE_CURRENT_LIST_DIR}/state_machine_fixture.h
  LIBS quu_app)
