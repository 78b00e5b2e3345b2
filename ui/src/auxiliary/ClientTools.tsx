// The one-shot client tools; the two that disturb a running client are marked as warnings.
import { RefreshCw, Trophy, Undo2, Wrench, type LucideIcon } from "lucide-react";
import { useId } from "react";
import { useTranslation } from "react-i18next";
import { inactiveButton } from "../shared/inactive";
import { Spinner } from "../shared/Spinner";
import { toolPlayAgain, toolReconnect, toolRemoveChallengeTokens, toolRestartUx } from "./commands";
import { useNoClientNote } from "./noClientNote";
import type { ToolRunner } from "./useToolRunner";
import "./auxiliary.css";

const kTools: { id: string; icon: LucideIcon; title: string; desc: string; warning: boolean; call: () => Promise<unknown>; done: string }[] = [
  { id: "reconnect", icon: RefreshCw, title: "auxiliary.reconnect", desc: "auxiliary.reconnectDesc", warning: false, call: toolReconnect, done: "auxiliary.reconnected" },
  { id: "lobby", icon: Undo2, title: "auxiliary.playAgain", desc: "auxiliary.playAgainDesc", warning: false, call: toolPlayAgain, done: "auxiliary.playedAgain" },
  { id: "restart", icon: Wrench, title: "auxiliary.restartUx", desc: "auxiliary.restartUxDesc", warning: true, call: toolRestartUx, done: "auxiliary.restarted" },
  { id: "tokens", icon: Trophy, title: "auxiliary.removeTokens", desc: "auxiliary.removeTokensDesc", warning: true, call: toolRemoveChallengeTokens, done: "auxiliary.tokensRemoved" },
];

/**
 * Inactive while one tool runs (every tool waits for it), and without a client, described then by
 * the line above them that says so.
 */
export function ClientTools({ connected, tools }: { connected: boolean; tools: ToolRunner }) {
  const { t } = useTranslation();
  const { note, reason } = useNoClientNote(connected);
  const id = useId();
  return (
    <>
      {note}
      <div className="aux-tool-grid">
        {kTools.map((tool) => {
          const Icon = tool.icon;
          const inactive = !connected || tools.running !== undefined;
          // Named by its title; the second line, and the reason it waits, describe it.
          const own = `${id}-${tool.id}`;
          const described = [`${own}-desc`, inactive ? reason : undefined].filter(Boolean).join(" ");
          return (
            <button
              key={tool.id}
              type="button"
              className={`aux-tool-action${tool.warning ? " warning" : ""}`}
              data-tool={tool.id}
              {...inactiveButton(inactive, () => void tools.run(tool.id, t(tool.done), tool.call), reason)}
              aria-labelledby={`${own}-title`}
              aria-describedby={described}
            >
              {tools.running === tool.id ? <Spinner size={16} /> : <Icon size={16} aria-hidden="true" />}
              <strong id={`${own}-title`}>{t(tool.title)}</strong>
              <small id={`${own}-desc`}>{t(tool.desc)}</small>
            </button>
          );
        })}
      </div>
    </>
  );
}
