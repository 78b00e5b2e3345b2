import type { ReactNode } from "react";

/** One titled block of a settings section: a title, a line saying what it does, its controls. */
export function Block({ title, desc, children }: { title: string; desc: string; children: ReactNode }) {
  return (
    <div className="settings-block">
      <strong className="settings-block-title">{title}</strong>
      <p className="settings-block-desc">{desc}</p>
      {children}
    </div>
  );
}
