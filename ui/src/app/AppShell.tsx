import type { ReactNode } from "react";
import type { LcuStatus } from "../services/types";
import { usePageArrival, useWindowTabOrder } from "./pageFocus";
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
  const cinematic = route !== "auxiliary" && route !== "settings";
  const { arrive, main, region } = usePageArrival(route);
  useWindowTabOrder();
  const navigateFromSidebar = (target: RouteKey, name: string) => {
    if (storedRoute(target) !== route) arrive(name);
    onNavigate(target);
  };
  return (
    <div className={`app-shell start-cinematic-shell${cinematic ? " cinematic-page" : ""}`}>
      <Topbar onNavigate={onNavigate} status={status} />
      <div className="shell-body">
        <Sidebar route={route} onNavigate={navigateFromSidebar} />
        <main ref={main} className="main-pane">
          {children}
        </main>
      </div>
      <div ref={region} className="visually-hidden" role="status" />
    </div>
  );
}
