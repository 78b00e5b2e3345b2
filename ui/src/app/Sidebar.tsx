import type { LucideIcon } from "lucide-react";
import { House, Search, Settings, Swords, Wrench } from "lucide-react";
import { useTranslation } from "react-i18next";
import { ModeRegistry } from "./modeRegistry";
import type { RouteKey, StoredRoute } from "./routes";

interface NavEntry {
  route: StoredRoute;
  labelKey: string;
  icon: LucideIcon;
}

const kGeneral: NavEntry[] = [
  { route: "start", labelKey: "nav.start", icon: House },
  { route: "search", labelKey: "nav.search", icon: Search },
  { route: "game", labelKey: "nav.game", icon: Swords },
];

const kSystem: NavEntry[] = [
  { route: "auxiliary", labelKey: "nav.auxiliary", icon: Wrench },
  { route: "settings", labelKey: "nav.settings", icon: Settings },
];

const kModes: NavEntry[] = ModeRegistry.filter((mode) => mode.visibleInNavigation).map((mode) => ({
  route: mode.route,
  labelKey: mode.labelKey,
  icon: mode.icon,
}));

function isLit(entry: StoredRoute, current: StoredRoute): boolean {
  return entry === current || (entry === "aram" && current === "mayhem");
}

export function Sidebar({ route, onNavigate }: { route: StoredRoute; onNavigate: (route: RouteKey, name: string) => void }) {
  const { t } = useTranslation();
  const groups: [string, NavEntry[]][] = [
    ["navSections.general", kGeneral],
    ["navSections.modes", kModes],
    ["navSections.system", kSystem],
  ];
  return (
    <nav className="sidebar">
      {groups.map(([labelKey, entries]) => (
        <section className="nav-group" key={labelKey}>
          <div className="nav-section-label">{t(labelKey)}</div>
          {entries.map(({ route: target, labelKey: entryLabel, icon: Icon }) => (
            <button
              type="button"
              key={target}
              className={isLit(target, route) ? "nav-item active" : "nav-item"}
              aria-current={isLit(target, route) ? "page" : undefined}
              data-route={target}
              onClick={() => onNavigate(target, t(entryLabel))}
            >
              <Icon size={16} aria-hidden="true" />
              <span>{t(entryLabel)}</span>
            </button>
          ))}
        </section>
      ))}
    </nav>
  );
}
