// Where the picture and the touch buttons go. The picture takes the largest whole number of device pixels per
// show pixel that fits, so that every show pixel is a sharp square; where that would leave most of the room
// empty (a phone held upright fits only one device pixel per show pixel), it fills the room instead and the
// browser scales it by the nearest-neighbour rule.
export const Width = 640, Height = 480;
const Filled = 0.7;  // a whole-number picture must fill this much of the room in one direction at least

// Device pixels per show pixel for a room of roomWidth x roomHeight device pixels.
export function pictureScale(roomWidth, roomHeight) {
  const fit = Math.min(roomWidth / Width, roomHeight / Height);
  const whole = Math.floor(fit);
  if (whole < 1) return fit;  // a room smaller than the picture shrinks it
  const fills = Width * whole >= Filled * roomWidth || Height * whole >= Filled * roomHeight;
  return fills ? whole : fit;
}

// The room the buttons take: a band below the picture when upright (two rows of three buttons 48 pixels tall
// and a line of advice), a column of six beside it otherwise, as tall as the room below the corner's buttons.
// In CSS pixels.
export const ButtonBand = 140, ButtonColumn = 116, CornerButtons = 44;

// The page's layout in CSS pixels for a room (the viewport but for its safe-area insets), its device pixel ratio
// and whether buttons are shown. Edges fall on device pixels, so a whole-number picture lands exactly on them.
export function layout(viewWidth, viewHeight, ratio, buttons) {
  const upright = viewHeight > viewWidth;
  const bandHeight = buttons && upright ? ButtonBand : 0, columnWidth = buttons && !upright ? ButtonColumn : 0;
  const scale = pictureScale((viewWidth - columnWidth) * ratio, (viewHeight - bandHeight) * ratio);
  const device = value => Math.round(value * ratio) / ratio;
  const width = Math.round(Width * scale) / ratio, height = Math.round(Height * scale) / ratio;
  const left = device((viewWidth - width - columnWidth) / 2), top = device((viewHeight - height - bandHeight) / 2);
  const picture = { left, top, width, height };
  let controls = null;
  if (bandHeight) controls = { left: 0, top: top + height, width: viewWidth, height: bandHeight };
  if (columnWidth) {
    controls = { left: left + width, top: CornerButtons, width: columnWidth, height: viewHeight - CornerButtons };
  }
  return { scale, whole: Number.isInteger(scale), upright, picture, controls };
}
