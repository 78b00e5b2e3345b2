import { useCallback, useEffect, useEffectEvent, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { AramModule } from "../pages/AramModule";
import { AuxiliaryPage } from "../pages/AuxiliaryPage";
import { GameIntelPage } from "../pages/GameIntelPage";
import { ModeLoadoutPage } from "../pages/ModeLoadoutPage";
import { RankedRiftPage } from "../pages/RankedRiftPage";
import { SearchCareerPage } from "../pages/SearchCareerPage";
import { SettingsPage } from "../pages/SettingsPage";
import { StartDashboardPage } from "../pages/StartDashboardPage";
import { getLcuStatus } from "../services/commands";
import { announce } from "../shared/announcer";
import { onLcuStatus, onNavigate as onNavigateEvent } from "../services/events";
import type { GameSessionContext, LcuStatus } from "../services/types";
import { AppShell } from "./AppShell";
import { GameSessionNavigator } from "./GameSessionNavigator";
import { LazyPatchPage } from "./LazyPatchPage";
import { routeName } from "./routeNames";
import { connectionText } from "./Topbar";
import {
  isRouteKey,
  kManualMayhemContext,
  storedRoute,
  type DashboardRequest,
  type GameRequest,
  type ReturnTarget,
  type RouteKey,
  type SearchRequest,
  type StoredRoute,
} from "./routes";

interface Requests {
  search?: SearchRequest;
  dashboard?: DashboardRequest;
  game?: GameRequest;
}

const kDisconnected: LcuStatus = { connected: false };

/** Accepts only a record; a malformed event must not take the interface down. */
function asStatus(value: unknown): LcuStatus {
  return value !== null && typeof value === "object" ? (value as LcuStatus) : kDisconnected;
}

export function AppRoot() {
  const { t } = useTranslation();
  const [route, setRoute] = useState<StoredRoute>("start");
  const [status, setStatus] = useState<LcuStatus>(kDisconnected);
  const [context, setContext] = useState<GameSessionContext | undefined>(undefined);
  const [requests, setRequests] = useState<Requests>({});
  // The time stamp of a request; two requests in one millisecond still get distinct ids.
  const lastRequestId = useRef(0);
  const newRequestId = () => {
    lastRequestId.current = Math.max(Date.now(), lastRequestId.current + 1);
    return lastRequestId.current;
  };

  const navigate = useCallback((to: RouteKey) => {
    setRequests({});
    setRoute(storedRoute(to));
  }, []);

  // A game that starts switches the page by itself, with focus left where it was: the switch is
  // said instead. (The navigator calls the latest of these.)
  const navigateForGame = (to: StoredRoute) => {
    if (to !== route) announce(t("nav.gameStarted", { page: routeName(to, t) }));
    navigate(to);
  };

  // The client lost or back is said (lost at once); the first state the window learns is none.
  const lastConnected = useRef<boolean | undefined>(undefined);
  const takeStatus = useEffectEvent((next: LcuStatus) => {
    setStatus(next);
    const connected = next.connected === true;
    const before = lastConnected.current;
    lastConnected.current = connected;
    if (before !== undefined && before !== connected) announce(connectionText(next, t), connected ? "polite" : "assertive");
  });

  useEffect(() => {
    let gone = false;
    getLcuStatus().then(
      (answer) => !gone && takeStatus(asStatus(answer)),
      () => !gone && takeStatus(kDisconnected),
    );
    const statusSub = onLcuStatus((payload) => takeStatus(asStatus(payload)));
    const navigateSub = onNavigateEvent((payload) => {
      if (isRouteKey(payload)) navigate(payload);
    });
    return () => {
      gone = true;
      statusSub.end();
      navigateSub.end();
    };
  }, [navigate]);

  const openCareer = useCallback((name: string, returnTarget?: ReturnTarget) => {
    const search: SearchRequest = { requestId: newRequestId(), name };
    if (returnTarget) search.returnTarget = returnTarget;
    setRequests({ search });
    setRoute("search");
  }, []);

  const backToMatchDetail = useCallback(() => {
    const target = requests.search?.returnTarget;
    if (!target) return;
    const requestId = newRequestId();
    switch (target.route) {
      case "start":
        setRequests({ dashboard: { requestId, gameId: target.gameId } });
        setRoute("start");
        break;
      case "search":
        setRequests({ search: { requestId, name: target.name, initialGameId: target.gameId } });
        setRoute("search");
        break;
      case "game":
        setRequests({ game: { requestId, gameId: target.gameId, focusPuuid: target.focusPuuid } });
        setRoute("game");
        break;
    }
  }, [requests.search]);

  const { search, dashboard, game } = requests;
  const initialMatch = game ? { gameId: game.gameId, focusPuuid: game.focusPuuid } : undefined;
  const gameKey = (fallback: string) => (game ? String(game.requestId) : fallback);

  let page: ReactNode;
  switch (route) {
    case "start":
      page = (
        <StartDashboardPage
          key={dashboard ? String(dashboard.requestId) : "start"}
          status={status}
          onStatusChange={setStatus}
          initialGameId={dashboard?.gameId}
          onOpenCareer={openCareer}
        />
      );
      break;
    case "patch":
      page = <LazyPatchPage />;
      break;
    case "search":
      page = (
        <SearchCareerPage
          key={search ? String(search.requestId) : "search"}
          status={status}
          initialName={search?.name}
          initialGameId={search?.initialGameId}
          onBackToMatchDetail={search?.returnTarget ? backToMatchDetail : undefined}
          onOpenCareer={openCareer}
        />
      );
      break;
    case "game":
      page = <GameIntelPage key={gameKey("game")} status={status} initialMatch={initialMatch} onOpenCareer={openCareer} />;
      break;
    case "rift":
      page = <RankedRiftPage status={status} />;
      break;
    case "aram":
      page = (
        <AramModule
          key={gameKey("aram")}
          status={status}
          gameSessionContext={context}
          initialMatch={initialMatch}
          onOpenCareer={openCareer}
        />
      );
      break;
    case "classic":
      page = <ModeLoadoutPage mode="classic" status={status} />;
      break;
    case "arena":
      page = <GameIntelPage key={gameKey("arena")} status={status} initialMatch={initialMatch} onOpenCareer={openCareer} />;
      break;
    case "mayhem":
      page = (
        <AramModule
          key="mayhem"
          status={status}
          gameSessionContext={kManualMayhemContext}
          initialMatch={initialMatch}
          onOpenCareer={openCareer}
        />
      );
      break;
    case "auxiliary":
      page = <AuxiliaryPage status={status} />;
      break;
    case "settings":
      page = <SettingsPage />;
      break;
  }

  return (
    <>
      <GameSessionNavigator onContext={setContext} onNavigate={navigateForGame} />
      <AppShell route={route} onNavigate={navigate} status={status}>
        {page}
      </AppShell>
    </>
  );
}
