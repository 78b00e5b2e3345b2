// The overlay window's view; it draws the last overlay payload once that view is built.
export function MayhemOverlayView() {
  return null;
}
