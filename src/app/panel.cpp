#include "app/panel.h"

#include "render/pixels.h"

void drawPanelFadeStep(Surface& backBuffer, Surface& panel, int& fadeLevel) {
    constexpr int PanelX = 0, PanelY = 454, PanelWidth = 640, PanelHeight = 26;
    if (fadeLevel >= 255) {
        blitKeyed(panel, backBuffer, PanelX, PanelY, PanelWidth, PanelHeight, 0);
        return;
    }
    blitKeyedAlpha(panel, backBuffer, PanelX, PanelY, PanelWidth, PanelHeight, fadeLevel, 0);
    fadeLevel += 8;
}
