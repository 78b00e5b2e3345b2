import type { ReactNode } from "react";
import type { LcuStatus } from "../services/types";
import type { RouteKey, StoredRoute } from "./routes";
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
  return (
    <div className={`app-shell start-cinematic-shell${cinematic ? " cinematic-page" : ""}`}>
      <Topbar onNavigate={onNavigate} status={status} />
      <div className="shell-body">
        <Sidebar route={route} onNavigate={onNavigate} />
        <main className="main-pane">{children}</main>
      </div>
    </div>
  );
}
