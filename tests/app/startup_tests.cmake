# Start-up and shut-down: the pieces of the start-up with the Linux platform
# layer, and the real program run offscreen.
set(startup_dir ${CMAKE_CURRENT_LIST_DIR}/startup)
quu_add_test(test_app_startup
  SOURCES
    ${startup_dir}/shipped_firmware_test.cpp
    ${startup_dir}/startup_language_test.cpp
    ${startup_dir}/startup_log_files_test.cpp
    ${startup_dir}/startup_program_test.cpp
    ${startup_dir}/startup_test_resources.qrc
  LIBS quu_startup quu_ui quu_app)
target_compile_definitions(test_app_startup PRIVATE
  QUU_PROGRAM_PATH="$<TARGET_FILE:quenlar-update-utility>")
add_dependencies(test_app_startup quenlar-update-utility)

# Two packages embedded the way the program embeds its own, under a test prefix.
quu_add_raw_data_resources(test_app_startup PREFIX /test-rcdata
  FILES ${startup_dir}/rcdata/package-666 ${startup_dir}/rcdata/package-667)

# One compiled translation catalogue, where start-up looks for catalogues.
qt_add_lrelease(test_app_startup
  TS_FILES ${startup_dir}/quenlar-update-utility_de.ts
  QM_FILES_OUTPUT_VARIABLE startup_test_qm_files)
qt_add_resources(test_app_startup test_app_startup_translations
  PREFIX /translations
  BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${startup_test_qm_files})
