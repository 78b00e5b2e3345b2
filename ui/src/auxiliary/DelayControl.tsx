// A delay in whole or fractional seconds, 0 to `max`; what is typed goes through delayValue.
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
  return (
    <label className="aux-delay-control">
      <span>{props.label}</span>
      <input
        type="number"
        min={0}
        max={props.max}
        value={props.value}
        disabled={props.disabled}
        onChange={(event) => props.onChange(delayValue(event.target.value, props.max))}
      />
      <span>s</span>
    </label>
  );
}
