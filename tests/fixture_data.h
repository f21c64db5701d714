// A small DATA folder made in the test: plain-coloured pictures that tell each other apart, a twelve-page
// text and no music, so the show can run and be checked frame by frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/console.h"

// The folder holding DATA; made once per test run.
const std::string& fixtureRoot();

// A copy of the fixture with the given DATA files removed ("GFX/PANEL.PAK") or replaced by garbage.
std::string fixtureWithout(const std::string& name, const std::vector<std::string>& missing,
                           const std::vector<std::string>& corrupt = {});

// The screen colour of photo image file PHTk after loading.
Rgb565 photoFileColour(int k);
// The screen colour of the main page.
Rgb565 mainPageColour();
