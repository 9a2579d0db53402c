# The updaters' building blocks: timings, hold, event sequence, file putter,
# reset requesters, component relocator and the two-core file putter.
target_sources(quu_update PRIVATE
  component_relocator.cpp
  component_relocator.h
  event_sequence.cpp
  event_sequence.h
  file_putter.cpp
  file_putter.h
  hold.cpp
  hold.h
  reset_requesters.h
  toskar_file_putter.cpp
  toskar_file_putter.h
  update_timings.h)
