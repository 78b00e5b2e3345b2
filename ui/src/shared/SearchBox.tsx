// The search box of the filtered lists: a magnifier and one text input whose placeholder is
// also its accessible name. Typing hands the new text on; filtering is the caller's job. The box
// carries "search-box" beside the caller's class: its input is unframed, so the box takes the
// keyboard focus ring (styles/index.css).
import { Search } from "lucide-react";
import type { Ref } from "react";

export interface SearchBoxProps {
  className: string;
  value: string;
  placeholder: string;
  onChange: (value: string) => void;
  /** The input's type attribute; left out when not given. */
  type?: "search" | "text";
  inputRef?: Ref<HTMLInputElement>;
}

export function SearchBox({ className, value, placeholder, onChange, type, inputRef }: SearchBoxProps) {
  return (
    <label className={`${className} search-box`}>
      <Search size={14} aria-hidden="true" />
      <input
        ref={inputRef}
        type={type}
        value={value}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}
