// The show's frame clock: 60 show frames a second from the page's animation-frame time stamps, whatever the
// screen's rate. A show frame is released by the animation frame nearest to when it is due, never more than one
// per animation frame, so a show a little behind catches up by one frame each animation frame, with no busy wait.
// A long stall (a hidden tab gets no animation frames) starts a fresh schedule: the show goes on where it stopped
// instead of racing to catch up.
export const FramePeriod = 1000 / 60;
const StallFrames = 4;

// requestFrame: window.requestAnimationFrame, or a stand-in. Returns a function whose promise resolves when the
// next show frame is due.
export function frameClock(requestFrame) {
  let due = null;
  return () => new Promise(resolve => {
    const tick = now => {
      if (due === null || now - due > StallFrames * FramePeriod) due = now;
      if (now < due - FramePeriod / 2) {
        requestFrame(tick);
        return;
      }
      due += FramePeriod;
      resolve();
    };
    requestFrame(tick);
  });
}
