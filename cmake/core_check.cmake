# The show's objects linked whole into a shared object that may leave nothing undefined, against the C++ runtime
# and the mixer's sound kit alone: a call from the show into SDL, X11, libopenmpt or FFmpeg fails the build here
# (the mixer's own libraries are not on its command line). Not with the fuzzers' instrumentation, whose runtime
# only their programs bring.
if(NOT LANTERN_FUZZ)
  set(nothing ${CMAKE_BINARY_DIR}/generated/nothing.cpp)
  file(WRITE ${nothing} "")
  add_library(lantern-mixer-check SHARED ${nothing})
  target_link_libraries(lantern-mixer-check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lantern-mixer>")
  add_library(lantern-core-check SHARED ${nothing})
  target_link_libraries(lantern-core-check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lantern-core>" lantern-mixer-check)
  target_link_options(lantern-core-check PRIVATE -Wl,--no-undefined)
endif()
