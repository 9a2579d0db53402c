# Start-up and shut-down of the program, with the Linux platform layer. It
# builds the main window, so it sits above the user interface library.
quu_add_library(quu_startup
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/application_identity.h
    ${CMAKE_CURRENT_LIST_DIR}/data_location.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_location.h
    ${CMAKE_CURRENT_LIST_DIR}/display_guard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_guard.h
    ${CMAKE_CURRENT_LIST_DIR}/language_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/language_table.h
    ${CMAKE_CURRENT_LIST_DIR}/log_rotation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log_rotation.h
    ${CMAKE_CURRENT_LIST_DIR}/q_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/q_main.h
    ${CMAKE_CURRENT_LIST_DIR}/raw_data_resources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/raw_data_resources.h
    ${CMAKE_CURRENT_LIST_DIR}/shipped_firmware.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shipped_firmware.h
    ${CMAKE_CURRENT_LIST_DIR}/system_ui_language.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_ui_language.h
    ${CMAKE_CURRENT_LIST_DIR}/termination_signals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/termination_signals.h
    ${CMAKE_CURRENT_LIST_DIR}/translation_loading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/translation_loading.h
  LIBS quu_ui quu_app quu_firmware quu_update quu_core Qt6::Widgets)
target_compile_definitions(quu_startup PRIVATE
  QUU_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  QUU_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  QUU_VERSION_PATCH=${PROJECT_VERSION_PATCH})
