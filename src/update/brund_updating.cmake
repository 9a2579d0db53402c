# The component updater of the two-core accessory and the Brund system updater.
target_sources(quu_update PRIVATE
  brund_system_updater.cpp
  brund_system_updater.h
  toskar_component_updater.cpp
  toskar_component_updater.h)
