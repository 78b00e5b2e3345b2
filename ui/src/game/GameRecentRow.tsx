// One recent match of a live-board player. Pressing it selects the match with the column's
// player as focus; a match without an openable id is shown but cannot be opened.
import type { TFunction } from "i18next";
import { matchResult, num, openableGameId, text } from "../career/values";
import { ChampionIcon } from "../champions/ChampionIcon";
import { formatKda, queueNameKey } from "../services/format";
import type { CareerMatchDto } from "../services/types";

export interface GameRecentRowProps {
  match: CareerMatchDto;
  championName: string;
  active: boolean;
  onSelect: (gameId: number) => void;
  // The owner's text function: one subscription to language changes for the whole board.
  t: TFunction;
}

const kResultKeys = { win: "career.victory", lose: "career.defeat", remake: "career.remake" } as const;

export function GameRecentRow({ match, championName, active, onSelect, t }: GameRecentRowProps) {
  const outcome = matchResult(match);
  const gameId = openableGameId(match.gameId);
  const championId = num(match.championId);
  const kda = formatKda(num(match.kills), num(match.deaths), num(match.assists));
  const result = t(kResultKeys[outcome]);
  return (
    <button
      type="button"
      className={`game-recent-row ${outcome}${active ? " active" : ""}`}
      disabled={gameId === undefined}
      aria-label={t("game.openMatch", { champion: championName, result, kda })}
      onClick={() => gameId !== undefined && onSelect(gameId)}
    >
      <ChampionIcon championId={championId} size={25} className="game-recent-icon" />
      <span className="game-recent-text">
        <strong>{championName}</strong>
        <small>{t(`queues.${queueNameKey(num(match.queueId), text(match.queueKey))}`)}</small>
      </span>
      <span className="game-recent-result">
        <strong>{result}</strong>
        <small>{kda}</small>
      </span>
    </button>
  );
}
