// The switch of every page: the real checkbox, invisible, inside a pill track with a knob. The
// look is the caller's class (the stylesheet draws `.{class} > span` as the track and
// `.{class} > span > span` as the knob), with " active" added while the switch is on.
import type { ChangeEvent, ReactNode } from "react";
import { inactiveProps, unlessInactive } from "./inactive";
import "./Toggle.css";

interface ToggleProps {
  className: string;
  checked: boolean;
  /** Out of use and out of the Tab order: until what it shows is loaded. */
  disabled?: boolean;
  /** Waiting for a save: keeps focus, says aria-disabled and ignores a change (shared/inactive.ts). */
  inactive?: boolean;
  onChange: (on: boolean) => void;
  /** The checkbox's name where no visible text labels it. */
  label?: string;
  /** Drawn inside the knob (a spinner while a save runs). */
  knob?: ReactNode;
  /** A label of its own, or a span inside a label that also holds the switch's text. */
  as?: "label" | "span";
  /** After the track, inside the switch (a visible caption). */
  children?: ReactNode;
}

export function Toggle({ className, checked, disabled = false, inactive = false, onChange, label, knob, as: Tag = "label", children }: ToggleProps) {
  return (
    <Tag className={`${className}${checked ? " active" : ""}`}>
      <input
        type="checkbox"
        aria-label={label}
        checked={checked}
        disabled={disabled}
        {...inactiveProps(inactive)}
        // An ignored change is undone: React sets the checkbox back to `checked`.
        onChange={unlessInactive(inactive, (event: ChangeEvent<HTMLInputElement>) => onChange(event.target.checked))}
      />
      <span aria-hidden="true">
        <span>{knob}</span>
      </span>
      {children}
    </Tag>
  );
}
