# The system updates and the image extractor of the two-core packages.
target_sources(quu_firmware PRIVATE
  legacy_system_update.cpp
  legacy_system_update.h
  toskar_firmware_image_extractor.cpp
  toskar_firmware_image_extractor.h
  toskar_system_update.cpp
  toskar_system_update.h)
target_link_libraries(quu_firmware PUBLIC qysw_qybv3)
