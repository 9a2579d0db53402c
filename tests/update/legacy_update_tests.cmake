# Tests of the legacy update's device sequences against the simulated legacy
# device.
quu_add_test(test_update_legacy
  SOURCES
    legacy_update_test_support.h
    settings_record_format_test.cpp
    store_user_settings_record_coordinator_test.cpp
    user_settings_record_storer_test.cpp
    wqu_bootloader_file_putter_test.cpp
    legacy_relocation_test.cpp
  LIBS quu_update quu_test_legacy_device quu_test_brund_accessory)
