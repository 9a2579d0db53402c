# Remote firmware locators: the one that never finds anything and the
# update-server client (search and segment download).
target_sources(quu_firmware PRIVATE
  noop_remote_firmware_locator.cpp
  noop_remote_firmware_locator.h
  pd2_update_server_downloader.cpp
  pd2_update_server_downloader.h
  pd2_update_server_firmware_locator.cpp
  pd2_update_server_firmware_locator.h
  update_server_json.cpp
  update_server_json.h
  update_server_requests.cpp
  update_server_requests.h)
target_link_libraries(quu_firmware PUBLIC Qt6::Network)
