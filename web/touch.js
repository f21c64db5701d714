// The show's keys for a finger (and the mouse): the row of buttons, a swipe over the picture, and a tap on the
// key labels of the picture's bottom panel. They become the same key events a keyboard sends.
import { Width, Height } from './layout.js';

const PanelTop = 458;          // the panel's bar, below its amber edge, to the bottom of the picture
const PanelKeys = ['F1', 'F2', 'F3', 'Escape'];  // one label in each quarter of the bar
const TapSlop = 12;            // CSS pixels a tap may wander
const HoldAfter = 300;         // ms a finger stays on a button before the key counts as held
const SwipeShare = 0.08;       // of the picture's width, the least a swipe travels

// The key of the panel label at show pixel (x, y), or null.
export function panelKey(x, y) {
  if (y < PanelTop || y >= Height || x < 0 || x >= Width) return null;
  return PanelKeys[Math.floor(x / (Width / PanelKeys.length))];
}

// keys: { press(code, down), tap(code), end() } for the show; end asks before Esc goes to the show.
// live(): whether the show takes keys now.
export function attachTouch({ box, controls, keys, live }) {
  for (const button of controls.querySelectorAll('button[data-code]')) holdButton(button, keys, live);

  let gesture = null;
  box.addEventListener('pointerdown', event => {
    gesture = live() && event.isPrimary ? { id: event.pointerId, x: event.clientX, y: event.clientY } : null;
  });
  box.addEventListener('pointercancel', () => { gesture = null; });
  box.addEventListener('pointerup', event => {
    if (!gesture || event.pointerId !== gesture.id || !live()) return;
    const dx = event.clientX - gesture.x, dy = event.clientY - gesture.y;
    gesture = null;
    const area = box.getBoundingClientRect();
    if (Math.abs(dx) >= Math.max(TapSlop, SwipeShare * area.width) && Math.abs(dx) > 1.5 * Math.abs(dy)) {
      keys.tap(dx < 0 ? 'ArrowRight' : 'ArrowLeft');  // the page follows the finger, as a book's does
      return;
    }
    if (Math.hypot(dx, dy) > TapSlop) return;
    const code = panelKey((event.clientX - area.left) * Width / area.width,
      (event.clientY - area.top) * Height / area.height);
    if (code === 'Escape') keys.end();
    else if (code) keys.tap(code);
  });
}

// A button is a key: a touch taps it for one frame, as a quick key press is seen, since a finger rests on the
// glass far longer than a frame and a held arrow pages every other frame. A finger that stays holds the key
// down until it lifts or slides off the screen.
function holdButton(button, keys, live) {
  const code = button.dataset.code;
  let pointer = null, holding = 0, held = false;
  const release = () => {
    if (pointer === null) return;
    pointer = null;
    clearTimeout(holding);
    button.classList.remove('down');
    if (held) keys.press(code, false);
    held = false;
  };
  button.addEventListener('pointerdown', event => {
    event.preventDefault();  // no focus ring, no text selection, no emulated mouse events
    if (!live() || pointer !== null) return;
    if (code === 'Escape') {
      keys.end();
      return;
    }
    pointer = event.pointerId;
    button.setPointerCapture?.(pointer);
    button.classList.add('down');
    keys.tap(code);
    holding = setTimeout(() => {
      held = true;
      keys.press(code, true);
    }, HoldAfter);
  });
  button.addEventListener('pointerup', release);
  button.addEventListener('pointercancel', release);
  button.addEventListener('lostpointercapture', release);
  button.addEventListener('contextmenu', event => event.preventDefault());  // a long press is a held key
}
