# The firmware-file parser of the two-core packages and the progress type of
# the updaters.
target_sources(quu_update PRIVATE
  ranged_integer.h
  toskar_firmware_file_parser.cpp
  toskar_firmware_file_parser.h)
target_link_libraries(quu_update PUBLIC qysw_qybv3)
