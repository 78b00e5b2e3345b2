import { useState } from "react";
import { MayhemPage } from "./MayhemPage";
import { AramLiveWorkbench } from "./AramLiveWorkbench";
import { GameIntelPage } from "./GameIntelPage";
import type { AramModuleProps } from "./pageProps";
import "./AramModule.css";

type AramTab = "standard" | "mayhem";

const kLivePhases = new Set(["ChampSelect", "GameStart", "InProgress", "Reconnect"]);

/** The ARAM page of the routes `aram` and `mayhem`: tabs, the shared bench workbench, the tab's page. */
export function AramModule({ status, gameSessionContext: ctx, initialMatch, onOpenCareer }: AramModuleProps) {
  const contextTab: AramTab = ctx?.variant === "mayhem" ? "mayhem" : "standard";
  const [tab, setTab] = useState<AramTab>(contextTab);
  // A new session, mode or variant of an ARAM context moves the tab to its variant; other
  // contexts leave the user's choice.
  const contextKey = JSON.stringify([ctx?.mode ?? null, ctx?.sessionId ?? null, ctx?.variant ?? null]);
  const [seenContext, setSeenContext] = useState(contextKey);
  if (seenContext !== contextKey) {
    setSeenContext(contextKey);
    if (ctx?.mode === "aram") setTab(contextTab);
  }
  const locked: AramTab | undefined =
    ctx?.mode === "aram" && typeof ctx.phase === "string" && kLivePhases.has(ctx.phase) ? contextTab : undefined;

  return (
    <section className="page aram-module">
      <header className="aram-module-header">
        <div>
          <span className="aram-module-caption">ARAM WORKSPACE</span>
          <h1>大乱斗工作台</h1>
        </div>
        <nav className="aram-mode-tabs" aria-label="大乱斗模式切换">
          <button
            type="button"
            className={tab === "standard" ? "active" : undefined}
            aria-pressed={tab === "standard"}
            disabled={locked === "mayhem"}
            title={locked === "mayhem" ? "当前对局已识别为海克斯大乱斗" : undefined}
            onClick={() => setTab("standard")}
          >
            极地大乱斗
          </button>
          <button
            type="button"
            className={tab === "mayhem" ? "active" : undefined}
            aria-pressed={tab === "mayhem"}
            disabled={locked === "standard"}
            title={locked === "standard" ? "当前对局已识别为极地大乱斗" : undefined}
            onClick={() => setTab("mayhem")}
          >
            海克斯大乱斗
          </button>
        </nav>
      </header>
      <div className="aram-module-scroll">
        <div className="aram-shared-workbench">
          <AramLiveWorkbench status={status} />
        </div>
        {tab === "mayhem" ? (
          <MayhemPage status={status} />
        ) : (
          <div className="aram-standard-view">
            <GameIntelPage status={status} initialMatch={initialMatch} onOpenCareer={onOpenCareer} />
          </div>
        )}
      </div>
    </section>
  );
}
