/*
 * Draws the bottom panel over the frame, advancing the caller's fade level until the panel is
 * opaque.
 */
#include "app/panel.h"

#include "render/pixels.h"
#include "state/show.h"
#include "windows/screen_places.h"

void drawPanelFadeStep(Surface& backBuffer, Surface& panel, int& fadeLevel) {
    constexpr int PanelWidth = pictureOf(PanelImage).width, PanelHeight = pictureOf(PanelImage).height;
    if (fadeLevel >= 255) {
        blitKeyed(panel, backBuffer, PanelPlace.x, PanelPlace.y, PanelWidth, PanelHeight, 0);
        return;
    }
    blitKeyedAlpha(panel, backBuffer, PanelPlace.x, PanelPlace.y, PanelWidth, PanelHeight, fadeLevel, 0);
    // From 0, blending covers 32 frames, at levels 0 to 248.
    fadeLevel += 8;
}
