// One player of the live board, top to bottom: party mark, head (opens the career), lane and
// rank, recent record, the ARAM badge, and the recent matches fitted to the column's height.
// Every name and balance text is outside input and is shown as text.
import type { TFunction } from "i18next";
import { memo, useCallback, useId, useRef } from "react";
import { matchResult, num, openableGameId, text } from "../shared/recordReads";
import { ChampionIcon } from "../shared/ChampionIcon";
import { formatKda, queueNameKey, rankText, winRatePercent } from "../services/format";
import type { LivePlayerDto } from "../services/types";
import { GameRecentRow } from "./GameRecentRow";
import type { BoardTexts } from "./boardTexts";
import { count, matchesOf, premadeMark, rowKeys, type Side } from "./snapshot";
import { useRowFit } from "./useRowFit";
import "./game.css";

export interface GamePlayerColumnProps {
  side: Side;
  player: LivePlayerDto;
  /** The player's JSON text: columns whose player did not change skip rendering. */
  signature: string;
  isAram: boolean;
  /** The selected match's id when its focus is this player, else undefined. */
  selectedGameId: number | undefined;
  onSelectMatch: (gameId: number, focusPuuid: string) => void;
  onOpenCareer: (name: string) => void;
  t: TFunction;
  /** The texts columns and rows share, made once per language and catalogue by the board. */
  texts: BoardTexts;
  language: string;
}

function PlayerColumn({
  player,
  isAram,
  selectedGameId,
  onSelectMatch,
  onOpenCareer,
  t,
  texts,
  language,
}: GamePlayerColumnProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const rows = useRowFit(listRef);

  const puuid = text(player.puuid);
  const selectRow = useCallback((gameId: number) => onSelectMatch(gameId, puuid), [onSelectMatch, puuid]);
  const displayName = text(player.displayName);
  const championId = num(player.championId);
  const wins = count(player.wins);
  const losses = count(player.losses);
  const party = premadeMark(player.premadeGroup);
  const lane = text(player.selectedPosition).toUpperCase();
  const buff = player.aramBuff !== null && typeof player.aramBuff === "object" ? player.aramBuff : undefined;
  const shownMatches = matchesOf(player).slice(0, rows);
  const shownKeys = rowKeys(shownMatches);
  const self = player.isSelf === true;
  // The card is named by its player and champion; its lane and rank are text inside it.
  const nameId = useId();
  const championTextId = useId();

  const classes = ["game-player-column"];
  if (self) classes.push("self");
  if (party) classes.push("has-premade", `premade-group-${party.colourSet}`);

  return (
    <article className={classes.join(" ")} aria-labelledby={`${nameId} ${championTextId}`}>
      {party && (
        <span className="game-premade-mark" title={t("game.premadeHint")}>
          {t("game.premadeGroup", { group: party.letter })}
        </span>
      )}
      <button
        type="button"
        className="game-player-head game-player-career-link"
        title={t("game.openCareer", { name: displayName })}
        disabled={!displayName.trim()}
        onClick={() => onOpenCareer(displayName)}
      >
        {championId > 0 ? (
          <ChampionIcon championId={championId} size={42} className="game-player-icon" />
        ) : (
          <span className="game-asset-placeholder game-player-icon" aria-hidden="true" />
        )}
        <span className="game-player-names">
          <strong className="game-player-name" id={nameId}>{self ? `${displayName} · ${t("game.you")}` : displayName}</strong>
          <small className="game-player-champion" id={championTextId}>{texts.championName(championId)}</small>
        </span>
      </button>
      {/* Paragraphs, not spans: WebKit's accessibility tree drops the text of a flex item that is
          no object of its own, and the card itself carries no text. */}
      <div className="game-player-meta">
        <p className="game-player-lane">{lane || t("game.noRole")}</p>
        <p className="game-player-rank">{rankText(player.rank?.solo, t("career.unranked"), language)}</p>
      </div>
      <div className="game-player-numbers">
        <div className="game-player-record">
          <small>{t("game.recentRecord")}</small>
          <span className="game-record-split">
            <span className="win">{t("game.wins", { count: wins })}</span>
            {"/"}
            <span className="loss">{t("game.losses", { count: losses })}</span>
          </span>
        </div>
        <div className="game-player-stat">
          <small>WR</small>
          <strong className="game-player-wr">{`${winRatePercent(wins, losses)}%`}</strong>
        </div>
        <div className="game-player-stat">
          <small>KDA</small>
          <strong className="game-player-kda">
            {formatKda(count(player.kills), count(player.deaths), count(player.assists))}
          </strong>
        </div>
      </div>
      {isAram && buff && (
        <div className="game-aram-badge" title={text(buff.buff)}>
          {`${t("game.buff")} · ${text(buff.winRate) || text(buff.title)}`}
        </div>
      )}
      <div className="game-recent-list compact" ref={listRef}>
        {shownMatches.length === 0 ? (
          <div className="game-recent-empty">{t("game.noRecent")}</div>
        ) : (
          shownMatches.map((match, i) => {
            const championOfMatch = num(match.championId);
            return (
              <GameRecentRow
                key={shownKeys[i]}
                gameId={openableGameId(match.gameId)}
                championId={championOfMatch}
                championName={texts.championName(championOfMatch)}
                outcome={matchResult(match)}
                kda={formatKda(num(match.kills), num(match.deaths), num(match.assists))}
                queueName={texts.queue(queueNameKey(num(match.queueId), text(match.queueKey)))}
                active={selectedGameId !== undefined && selectedGameId === match.gameId}
                onSelect={selectRow}
                texts={texts}
              />
            );
          })
        )}
      </div>
    </article>
  );
}

/** `player` is compared through `signature`; every other property by identity. */
function sameColumn(a: GamePlayerColumnProps, b: GamePlayerColumnProps): boolean {
  for (const key of Object.keys(a) as (keyof GamePlayerColumnProps)[]) {
    if (key === "player") continue;
    if (a[key] !== b[key]) return false;
  }
  return true;
}

export const GamePlayerColumn = memo(PlayerColumn, sameColumn);

export function GamePlaceholderColumn({ position, t }: { position: number; t: TFunction }) {
  return (
    <article className="game-player-column placeholder">
      <strong className="game-placeholder-slot">{t("game.playerSlot", { position })}</strong>
      <span className="game-placeholder-text">{t("game.waitingPlayer")}</span>
      <span className="game-placeholder-line" />
      <span className="game-placeholder-line" />
      <span className="game-placeholder-line" />
    </article>
  );
}
