// The live game board: one team at a time in five columns, following the game snapshot. A
// player's name opens the career; a recent match opens the match detail dialog.
import { useCallback, useId, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useCatalogMaps } from "../career/catalogs";
import { MatchDetailModal } from "../career/MatchDetailModal";
import { openableGameId, text } from "../shared/recordReads";
import { GamePlaceholderColumn, GamePlayerColumn } from "../game/GamePlayerColumn";
import { boardTexts } from "../game/boardTexts";
import { boardState, columnKeys, type Side } from "../game/snapshot";
import { followKey, useGameSnapshot } from "../game/useGameSnapshot";
import { getMatchDetail } from "../career/commands";
import type { LivePlayerDto, MatchDetailDto } from "../services/types";
import { useCommand } from "../services/useCommand";
import type { GameIntelProps, InitialMatch } from "./pageProps";
import "../game/game.css";

/** One toast for failed details: a repeat replaces it. */
export const kDetailToastId = "game-detail-failed";
const kTeamSize = 5;

type Selection = InitialMatch;

/** A detail load's outcome, tagged with the selection it was for (by identity: choosing the same
 * match again reloads). */
type LoadedDetail = { selection: Selection; data: MatchDetailDto } | { selection: Selection; failed: true };

function firstSelection(connected: boolean, initialMatch: InitialMatch | undefined): Selection | undefined {
  const gameId = openableGameId(initialMatch?.gameId);
  if (!connected || gameId === undefined || !initialMatch) return undefined;
  return { gameId, focusPuuid: text(initialMatch.focusPuuid) };
}

export function GameIntelPage({ status, initialMatch, onOpenCareer }: GameIntelProps) {
  const { t, i18n } = useTranslation();
  const connected = status.connected === true;
  const snapshot = useGameSnapshot(connected, status.pid);
  const catalogs = useCatalogMaps();
  const { championNames } = catalogs;

  const [side, setSide] = useState<Side>("ally");
  const [selection, setSelection] = useState<Selection | undefined>(() => firstSelection(connected, initialMatch));

  // Losing the connection drops the dialog and goes back to the allies.
  const key = followKey(connected, status.pid);
  const [shownKey, setShownKey] = useState(key);
  if (shownKey !== key) {
    setShownKey(key);
    if (!connected) {
      setSelection(undefined);
      setSide("ally");
    }
  }

  // A failed load closes its dialog (unless another match was chosen meanwhile) with a toast.
  const { data: detail } = useCommand(
    async (): Promise<LoadedDetail | undefined> => {
      if (!selection) return undefined;
      try {
        return { selection, data: await getMatchDetail(selection.gameId) };
      } catch {
        return { selection, failed: true };
      }
    },
    [selection],
    {
      onData: (loaded) => {
        if (!loaded || !("failed" in loaded)) return;
        setSelection((current) => (current === loaded.selection ? undefined : current));
        toast.error(t("game.detailLoadFailed"), { id: kDetailToastId });
      },
    },
  );
  const shownDetail = detail && "data" in detail && detail.selection === selection ? detail.data : undefined;

  const texts = useMemo(() => boardTexts(t, championNames), [t, championNames]);
  const selectMatch = useCallback((gameId: number, focusPuuid: string) => setSelection({ gameId, focusPuuid }), []);
  const openPlayerCareer = useCallback((name: string) => onOpenCareer(name), [onOpenCareer]);

  const players: LivePlayerDto[] = side === "ally" ? snapshot.ally : snapshot.enemy;
  const columns = useMemo(() => {
    const shown = players.slice(0, kTeamSize);
    const keys = columnKeys(side, shown);
    return shown.map((player, i) => ({ key: keys[i], player, signature: JSON.stringify(player) }));
  }, [players, side]);

  const chooseSide = (next: Side) => {
    setSide(next);
    setSelection(undefined);
  };

  const state = boardState(snapshot);
  const teamHeadingId = useId();
  const sideLabel = (which: Side) => t(which === "ally" ? "game.ally" : "game.enemy");
  const sideCount = (which: Side) => `${(which === "ally" ? snapshot.ally : snapshot.enemy).length}/${kTeamSize}`;

  return (
    <section className="page game-intel-page">
      <div className="game-board-viewport">
        {state === "skipped" && (
          <div className="game-waiting">
            <p>{t("game.skipped")}</p>
          </div>
        )}
        {state === "waiting" && (
          <div className="game-waiting">
            <strong>{t("game.waitingTitle")}</strong>
            <p>{t("game.waiting")}</p>
          </div>
        )}
        {state === "board" && (
          <div className="game-board-shell">
            <div className="game-side-toolbar">
              <div className="game-side-title">
                <h2>{t("game.teamView")}</h2>
                <span>{t("game.teamViewDesc")}</span>
              </div>
              <div className="game-side-switch" role="group">
                {(["ally", "enemy"] as const).map((which) => (
                  <button
                    key={which}
                    type="button"
                    className={`${which}${side === which ? " active" : ""}`}
                    aria-pressed={side === which}
                    onClick={() => chooseSide(which)}
                  >
                    <span className="game-side-marker" aria-hidden="true" />
                    <span>{sideLabel(which)}</span>
                    <span className="game-side-count">{sideCount(which)}</span>
                  </button>
                ))}
              </div>
            </div>
            <div className="game-board single-team">
              <section className={`game-team ${side}`} aria-labelledby={teamHeadingId}>
                <header className="game-team-head">
                  <h3 id={teamHeadingId}>{sideLabel(side)}</h3>
                  <span>{sideCount(side)}</span>
                </header>
                <div className="game-player-grid">
                  {columns.map(({ key: columnKey, player, signature }) => (
                    <GamePlayerColumn
                      key={columnKey}
                      side={side}
                      player={player}
                      signature={signature}
                      isAram={snapshot.isAram}
                      selectedGameId={
                        selection && selection.focusPuuid === text(player.puuid) ? selection.gameId : undefined
                      }
                      onSelectMatch={selectMatch}
                      onOpenCareer={openPlayerCareer}
                      t={t}
                      texts={texts}
                      language={i18n.language}
                    />
                  ))}
                  {Array.from({ length: kTeamSize - columns.length }, (_, i) => (
                    <GamePlaceholderColumn key={`placeholder:${columns.length + i}`} position={columns.length + i + 1} t={t} />
                  ))}
                </div>
              </section>
            </div>
          </div>
        )}
      </div>
      {selection && (
        <MatchDetailModal
          detail={shownDetail}
          loading={detail?.selection !== selection}
          focusPuuid={selection.focusPuuid}
          {...catalogs}
          onClose={() => setSelection(undefined)}
          onOpenCareer={(riotId) => {
            const { gameId, focusPuuid } = selection;
            setSelection(undefined);
            onOpenCareer(riotId, { route: "game", gameId, focusPuuid });
          }}
        />
      )}
    </section>
  );
}
