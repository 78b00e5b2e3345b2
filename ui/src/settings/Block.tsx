import { useId, type ReactNode } from "react";

/**
 * One titled block of a settings section: a title, a line saying what it does, and its choices
 * as one group (class `groupClassName`) named by the title and described by the line.
 */
export function Block({ title, desc, groupClassName, children }: { title: string; desc: string; groupClassName: string; children: ReactNode }) {
  const id = useId();
  return (
    <div className="settings-block">
      <strong id={`${id}-title`} className="settings-block-title">
        {title}
      </strong>
      <p id={`${id}-desc`} className="settings-block-desc">
        {desc}
      </p>
      <div className={groupClassName} role="group" aria-labelledby={`${id}-title`} aria-describedby={`${id}-desc`}>
        {children}
      </div>
    </div>
  );
}
