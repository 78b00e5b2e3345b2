// A titled block of a settings-like page: an icon, a heading and a line of text over the
// content. `look` is the class prefix of the page's look: "aux" gives aux-section,
// aux-section-header and aux-section-icon.
import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

interface SectionProps {
  look: string;
  icon: LucideIcon;
  title: string;
  desc: string;
  /** Adds " compact" to the section's class. */
  compact?: boolean;
  /** Wraps the content in a div of this class. */
  contentClassName?: string;
  children: ReactNode;
}

export function Section({ look, icon: Icon, title, desc, compact, contentClassName, children }: SectionProps) {
  return (
    <section className={`${look}-section${compact ? " compact" : ""}`}>
      <header className={`${look}-section-header`}>
        <span className={`${look}-section-icon`}>
          <Icon size={16} aria-hidden="true" />
        </span>
        <div>
          <h2>{title}</h2>
          <p>{desc}</p>
        </div>
      </header>
      {contentClassName ? <div className={contentClassName}>{children}</div> : children}
    </section>
  );
}
