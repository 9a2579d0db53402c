# The legacy (single-image) update's device sequences: the user-settings-record
# storer with its coordinator and format table, and the bootloader file putter.
target_sources(quu_update PRIVATE
  version_range.cpp
  version_range.h
  store_user_settings_record_coordinator.cpp
  store_user_settings_record_coordinator.h)
