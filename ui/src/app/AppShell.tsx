import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { LcuStatus } from "../services/types";
import { LiveRegions } from "../shared/LiveRegions";
import { usePageArrival, useWindowTabOrder } from "./pageFocus";
import { routeName } from "./routeNames";
import type { RouteKey, StoredRoute } from "./routes";
import { storedRoute } from "./routes";
import { Sidebar } from "./Sidebar";
import { Topbar } from "./Topbar";

export interface AppShellProps {
  route: StoredRoute;
  onNavigate: (route: RouteKey) => void;
  status: LcuStatus;
  children: ReactNode;
}

export function AppShell({ route, onNavigate, status, children }: AppShellProps) {
  const { t } = useTranslation();
  const cinematic = route !== "auxiliary" && route !== "settings";
  const { arrive, main } = usePageArrival(route);
  useWindowTabOrder();
  const navigateFromSidebar = (target: RouteKey, name: string) => {
    if (storedRoute(target) !== route) arrive(name);
    onNavigate(target);
  };
  const navigateFromTopbar = (target: RouteKey) => navigateFromSidebar(target, routeName(storedRoute(target), t));
  return (
    <div className={`app-shell start-cinematic-shell${cinematic ? " cinematic-page" : ""}`}>
      <Topbar onNavigate={navigateFromTopbar} status={status} />
      <div className="shell-body">
        <Sidebar route={route} onNavigate={navigateFromSidebar} />
        <main ref={main} className="main-pane">
          {children}
        </main>
      </div>
      <LiveRegions />
    </div>
  );
}
