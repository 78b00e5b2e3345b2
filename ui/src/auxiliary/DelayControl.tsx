// A delay in whole or fractional seconds, 0 to `max`; what is typed goes through delayValue.
// Named by its label alone (a wrapping label would add the value and the unit to the name); the
// unit is its description.
import { useId } from "react";
import { delayValue } from "./auxEditor";
import "./auxiliary.css";

interface DelayControlProps {
  label: string;
  value: number;
  max: number;
  disabled: boolean;
  onChange: (value: number) => void;
}

export function DelayControl(props: DelayControlProps) {
  const id = useId();
  return (
    <label className="aux-delay-control">
      <span id={`${id}-label`}>{props.label}</span>
      <input
        type="number"
        aria-labelledby={`${id}-label`}
        aria-describedby={`${id}-unit`}
        min={0}
        max={props.max}
        value={props.value}
        disabled={props.disabled}
        onChange={(event) => props.onChange(delayValue(event.target.value, props.max))}
      />
      <span id={`${id}-unit`}>s</span>
    </label>
  );
}
