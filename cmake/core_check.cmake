# The show's objects linked whole into a program against the C++ runtime and the mixer's sound kit alone (as a
# shared object, its own libraries not on the program's command line): a call from the show into SDL, X11,
# libopenmpt or FFmpeg leaves a symbol undefined and fails the build here. Not with the fuzzers' instrumentation,
# whose runtime only their programs bring.
if(NOT LANTERN_FUZZ)
  set(check_main ${CMAKE_BINARY_DIR}/generated/core_check.cpp)
  set(nothing ${CMAKE_BINARY_DIR}/generated/nothing.cpp)
  file(WRITE ${check_main} "int main() { return 0; }\n")
  file(WRITE ${nothing} "")
  set_target_properties(lantern-mixer PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(lantern-mixer-check SHARED ${nothing})
  target_link_libraries(lantern-mixer-check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lantern-mixer>")
  add_executable(lantern-core-check ${check_main})
  target_link_libraries(lantern-core-check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lantern-core>" lantern-mixer-check)
endif()
