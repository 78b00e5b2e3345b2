export interface FilterButtonsProps<T extends string> {
  className: string;
  /** The group's name: what the buttons filter by. */
  name: string;
  options: readonly T[];
  value: T;
  label: (option: T) => string;
  onChange: (option: T) => void;
}

/** A row of filter buttons, one named group; the chosen one carries the class "active". */
export function FilterButtons<T extends string>({ className, name, options, value, label, onChange }: FilterButtonsProps<T>) {
  return (
    <div className={className} role="group" aria-label={name}>
      {options.map((option) => (
        <button
          type="button"
          key={option}
          className={value === option ? "active" : undefined}
          aria-pressed={value === option}
          onClick={() => onChange(option)}
        >
          {label(option)}
        </button>
      ))}
    </div>
  );
}
