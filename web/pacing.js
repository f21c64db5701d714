// The show's frame clock: 60 show frames a second from the page's animation-frame time stamps, whatever the
// screen's rate. A show frame is released by the animation frame nearest to when it is due, never more than one
// per animation frame, so a show a little behind catches up by one frame each animation frame, with no busy wait.
// A long stall (a hidden tab gets no animation frames) starts a fresh schedule: the show goes on where it stopped
// instead of racing to catch up.
export const FramePeriod = 1000 / 60;
const StallFrames = 4;

// requestFrame: window.requestAnimationFrame, or a stand-in. Returns a function that calls its argument back when the
// next show frame is due, from that animation frame's own callback: no promise or task between the frame and the
// show.
export function frameClock(requestFrame) {
  let due = null;
  let wake = null;
  const tick = now => {
    if (due === null || now - due > StallFrames * FramePeriod) due = now;
    if (now < due - FramePeriod / 2) {
      requestFrame(tick);
      return;
    }
    due += FramePeriod;
    const woken = wake;
    wake = null;
    woken();
  };
  return next => {
    wake = next;
    requestFrame(tick);
  };
}
