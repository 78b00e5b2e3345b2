// The one spinner: a ring that turns while something runs. `kSpinning` is the class that turns
// it, and any icon beside it (a refresh arrow while its load runs); the turn is the
// stylesheet's `.spinning`.
import { LoaderCircle } from "lucide-react";
import "./Spinner.css";

export const kSpinning = "spinning";

export function Spinner({ size = 14, className }: { size?: number; className?: string }) {
  return <LoaderCircle size={size} className={className ? `${className} ${kSpinning}` : kSpinning} aria-hidden="true" />;
}
