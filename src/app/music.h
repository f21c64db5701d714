// The music's two handles: set during loading, used again only at shutdown.
#pragma once

#include "sound/soundkit.h"

extern MusicModule* musicModule;
extern MusicPlayback musicPlayback;
