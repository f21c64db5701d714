// libopenmpt's C functions for lantern-own-module compiled into the studio's checks: each one passed on to the
// libopenmpt of the page's music player (Module.openmpt, set by web/studio/music.js before the tool runs), with
// the file, the strings and the samples copied between the two modules' memories. A module handle stays the
// player's pointer. An emscripten JS library (--js-library).
mergeInto(LibraryManager.library, {
  $openmpt__deps: ['malloc', 'free'],
  $openmpt: {
    // A string of the player's, freed there, as a string of ours (freed by openmpt_free_string); 0 for 0.
    taken: function (text) {
      var lib = Module.openmpt;
      if (!text) return 0;
      var value = lib.UTF8ToString(text);
      lib._openmpt_free_string(text);
      var size = lengthBytesUTF8(value) + 1, ours = _malloc(size);
      stringToUTF8(value, ours, size);
      return ours;
    },
    // The bytes at `at`, in the player's memory, for the call; it frees them.
    copied: function (at, size, call) {
      var lib = Module.openmpt, theirs = lib._malloc(size || 1);
      lib.HEAPU8.set(HEAPU8.subarray(at, at + size), theirs);
      try {
        return call(theirs);
      } finally {
        lib._free(theirs);
      }
    },
  },

  openmpt_free_string: function (text) {
    _free(text);
  },
  openmpt_get_supported_extensions__deps: ['$openmpt'],
  openmpt_get_supported_extensions: function () {
    return openmpt.taken(Module.openmpt._openmpt_get_supported_extensions());
  },
  // The log and the error handler stay the player's own: theirs can take no function of ours.
  openmpt_module_create_from_memory2__deps: ['$openmpt'],
  openmpt_module_create_from_memory2: function (data, size, logfunc, loguser, errfunc, erruser, error, message, ctls) {
    var lib = Module.openmpt;
    var out = lib._malloc(8);
    lib.HEAP32[out >> 2] = 0;
    lib.HEAPU32[(out >> 2) + 1] = 0;
    var made = openmpt.copied(data, size, function (file) {
      return lib._openmpt_module_create_from_memory2(file, size, 0, 0, 0, 0, out, out + 4, 0);
    });
    if (error) HEAP32[error >> 2] = lib.HEAP32[out >> 2];
    var text = lib.HEAPU32[(out >> 2) + 1];
    if (message) HEAPU32[message >> 2] = openmpt.taken(text);
    else if (text) lib._openmpt_free_string(text);
    lib._free(out);
    return made;
  },
  openmpt_module_destroy: function (mod) {
    Module.openmpt._openmpt_module_destroy(mod);
  },
  openmpt_module_get_metadata__deps: ['$openmpt'],
  openmpt_module_get_metadata: function (mod, key) {
    var lib = Module.openmpt;
    return openmpt.copied(key, lengthBytesUTF8(UTF8ToString(key)) + 1, function (theirs) {
      return openmpt.taken(lib._openmpt_module_get_metadata(mod, theirs));
    });
  },
  openmpt_module_get_duration_seconds: function (mod) {
    return Module.openmpt._openmpt_module_get_duration_seconds(mod);
  },
  openmpt_module_get_position_seconds: function (mod) {
    return Module.openmpt._openmpt_module_get_position_seconds(mod);
  },
  openmpt_module_set_position_seconds: function (mod, seconds) {
    return Module.openmpt._openmpt_module_set_position_seconds(mod, seconds);
  },
  openmpt_module_set_repeat_count: function (mod, count) {
    return Module.openmpt._openmpt_module_set_repeat_count(mod, count);
  },
  openmpt_module_get_current_order: function (mod) {
    return Module.openmpt._openmpt_module_get_current_order(mod);
  },
  openmpt_module_get_num_channels: function (mod) {
    return Module.openmpt._openmpt_module_get_num_channels(mod);
  },
  openmpt_module_read_interleaved_float_stereo: function (mod, rate, count, buffer) {
    var lib = Module.openmpt, theirs = lib._malloc(8 * count);
    try {
      var got = lib._openmpt_module_read_interleaved_float_stereo(mod, rate, count, theirs);
      HEAPF32.set(lib.HEAPF32.subarray(theirs >> 2, (theirs >> 2) + 2 * got), buffer >> 2);
      return got;
    } finally {
      lib._free(theirs);
    }
  },
});
