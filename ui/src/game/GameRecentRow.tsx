// One recent match of a live-board player. Pressing it selects the match with the column's
// player as focus; a match without an openable id is shown but cannot be opened.
import { memo } from "react";
import { ChampionIcon } from "../shared/ChampionIcon";
import type { BoardTexts, Outcome } from "./boardTexts";
import "./game.css";

// Plain values only: a new payload parses into new match objects, and a row whose values did
// not change is not drawn again.
export interface GameRecentRowProps {
  /** The openable game id, else undefined (shown, not pressable). */
  gameId: number | undefined;
  championId: number;
  championName: string;
  outcome: Outcome;
  kda: string;
  queueName: string;
  active: boolean;
  /** Selects with the column's player as focus; stable while the player's puuid stays. */
  onSelect: (gameId: number) => void;
  // The board's shared texts: one subscription to language changes and one lookup per text
  // for the whole board.
  texts: BoardTexts;
}

function RecentRow({ gameId, championId, championName, outcome, kda, queueName, active, onSelect, texts }: GameRecentRowProps) {
  const result = texts.result(outcome);
  return (
    <button
      type="button"
      className={`game-recent-row ${outcome}${active ? " active" : ""}`}
      disabled={gameId === undefined}
      aria-label={texts.openMatch(championName, result, kda)}
      onClick={() => gameId !== undefined && onSelect(gameId)}
    >
      <ChampionIcon championId={championId} size={25} className="game-recent-icon" />
      <span className="game-recent-text">
        <strong>{championName}</strong>
        <small>{queueName}</small>
      </span>
      <span className="game-recent-result">
        <strong>{result}</strong>
        <small>{kda}</small>
      </span>
    </button>
  );
}

export const GameRecentRow = memo(RecentRow);
