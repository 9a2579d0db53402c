# The legacy (single-image) update's device sequences: the user-settings-record
# storer with its coordinator and format table, and the bootloader file putter.
target_sources(quu_update PRIVATE
  legacy_device_link.cpp
  legacy_device_link.h
  legacy_update_timings.h
  store_user_settings_record_coordinator.cpp
  store_user_settings_record_coordinator.h
  user_settings_record_storer.cpp
  user_settings_record_storer.h
  version_range.cpp
  version_range.h
  wqu_bootloader_file_putter.cpp
  wqu_bootloader_file_putter.h)
