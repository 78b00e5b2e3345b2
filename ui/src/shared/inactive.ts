// A control that cannot act just now but keeps its place in the Tab order: while a save or a run
// it waits for is on its way, or for want of the data it needs. `disabled` would take it out of
// the Tab order, and a control disabled under the person on it (by the save that leaving a field
// or pressing the control started) drops focus to the page's body, so the next Tab starts again
// at the top of the window. An inactive control stays focusable and keeps its focus ring, says
// aria-disabled, and its handler is not called. A control inactive for want of data names the
// visible text that says why (`reason`, an element id), which a screen reader reads with it.
//
// `disabled` stays where no press of the person's own turns it on under them (a page still
// loading, no client); where one does and `disabled` is kept (a priority list's end), the page
// moves focus on itself.

export interface InactiveProps {
  "aria-disabled"?: true;
  "aria-describedby"?: string;
}

/** The attributes of a control that is inactive while `inactive` holds. */
export function inactiveProps(inactive: boolean, reason?: string): InactiveProps {
  if (!inactive) return {};
  return reason ? { "aria-disabled": true, "aria-describedby": reason } : { "aria-disabled": true };
}

/** `act`, or a handler that does nothing while `inactive`. */
export function unlessInactive<A extends unknown[]>(inactive: boolean, act: (...args: A) => void): (...args: A) => void {
  return (...args) => {
    if (!inactive) act(...args);
  };
}

/** A button's attributes and its click handler, which does nothing while `inactive`. */
export function inactiveButton(inactive: boolean, onClick: () => void, reason?: string) {
  return { ...inactiveProps(inactive, reason), onClick: unlessInactive(inactive, onClick) };
}
