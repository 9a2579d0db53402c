# The component updater and the Brund system updater: acceptance of jobs, and
# whole installs through the state machine against the simulated accessory.
quu_add_test(test_update_brund
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/update_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/component_updater_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/brund_system_updater_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/relocation_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/brund_install_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../app/state_machine_fakes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../app/state_machine_fakes.h
  LIBS quu_app quu_update quu_device quu_test_brund_accessory)
