# The source lists of the libraries, read by the desktop build (CMakeLists.txt) and the browser's
# (web/CMakeLists.txt) alike. A folder belongs to one library whole, but for sound/, where the mixer stands beside
# the module reader.
get_filename_component(LANTERN_SRC ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)

# The C++ files of the given folders of src/.
function(lantern_sources variable)
  list(TRANSFORM ARGN PREPEND "${LANTERN_SRC}/" OUTPUT_VARIABLE globs)
  list(TRANSFORM globs APPEND "/*.cpp")
  file(GLOB found CONFIGURE_DEPENDS ${globs})
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# The file layer of every program and tool: inputs read whole within a limit, outputs written all or nothing.
lantern_sources(LANTERN_FILES_SOURCES files)

# The makers' formats (libpng, zlib): what the tools read and write, on the file layer alone. The show reads some
# of them too (the Mazovia text, DATA's captions and credits as the maker's tool checks them, the picture table);
# the browser's builds take them without the PNG file, which needs libpng.
lantern_sources(LANTERN_FORMATS_SOURCES formats)
set(LANTERN_PNG_SOURCES ${LANTERN_SRC}/formats/png_file.cpp)

# The mixer (libopenmpt): the sound kit of the desktop and headless platforms.
set(LANTERN_MIXER_SOURCES ${LANTERN_SRC}/sound/mixer.cpp)

# The show: no platform, no sound kit of its own (each platform brings one).
lantern_sources(LANTERN_CORE_SOURCES app windows state render resources sound input display)
list(REMOVE_ITEM LANTERN_CORE_SOURCES ${LANTERN_MIXER_SOURCES})

# One library per platform. The desktop's entry point is built beside its library; the browser's platform is
# compiled with the show into one program.
lantern_sources(LANTERN_DESKTOP_SOURCES desktop)
set(LANTERN_DESKTOP_MAIN ${LANTERN_SRC}/desktop/main.cpp)
list(REMOVE_ITEM LANTERN_DESKTOP_SOURCES ${LANTERN_DESKTOP_MAIN})
lantern_sources(LANTERN_HEADLESS_SOURCES headless)
lantern_sources(LANTERN_BROWSER_SOURCES browser)

# The film (FFmpeg) and its loudness measure (libebur128); the repeats are plain C++ the tests take alone.
set(LANTERN_H264_REPEAT_SOURCES ${LANTERN_SRC}/record/h264_repeat.cpp ${LANTERN_SRC}/record/av1_repeat.cpp)
# The closing card is drawn with the show's font alone, so the tests take it without FFmpeg too.
set(LANTERN_CARD_SOURCES ${LANTERN_SRC}/record/credits_card.cpp)
set(LANTERN_FILM_SOURCES ${LANTERN_SRC}/record/film.cpp ${LANTERN_SRC}/record/film_encoders.cpp
    ${LANTERN_SRC}/record/film_picture.cpp ${LANTERN_SRC}/record/wav.cpp ${LANTERN_H264_REPEAT_SOURCES})
set(LANTERN_LOUDNESS_SOURCES ${LANTERN_SRC}/record/loudness.cpp)
