# The firmware catalog on disk, its catalog files and the Brund catalog manager.
target_sources(quu_firmware PRIVATE
  brund_catalog_manager.cpp
  brund_catalog_manager.h
  filesystem_firmware_catalog.cpp
  filesystem_firmware_catalog.h
  toskar_firmware_catalog_file.cpp
  toskar_firmware_catalog_file.h)
