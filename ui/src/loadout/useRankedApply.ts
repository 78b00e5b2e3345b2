// The ranked page's apply buttons: the rune page, the item set, or both at once, one run at a
// time, each ending in one toast.
import { useState } from "react";
import { toast } from "sonner";
import { text } from "../shared/recordReads";
import { applyRankedRiftItems, applyRankedRiftRunes } from "./commands";
import { rankedErrorText } from "./rankedFormat";

export type Applying = "" | "runes" | "items" | "all";

export interface RankedApplyTarget {
  championId: number;
  championName: string;
  championKey: string;
  runeIndex: number;
  /** The shown champion is the client's and its loadout may be written. */
  ready: boolean;
}

export interface RankedApply {
  applying: Applying;
  canApply: boolean;
  runOne: (kind: "runes" | "items") => Promise<void>;
  runAll: () => Promise<void>;
}

export function useRankedApply(target: RankedApplyTarget): RankedApply {
  const [applying, setApplying] = useState<Applying>("");
  const canApply = target.ready && applying === "";
  const { championId, championName, championKey, runeIndex } = target;
  const applyRunes = () => applyRankedRiftRunes(championId, championName, championKey, runeIndex);
  const applyItems = () => applyRankedRiftItems(championId, championName, championKey);

  const runOne = async (kind: "runes" | "items") => {
    if (!canApply) return;
    setApplying(kind);
    try {
      const result = await (kind === "runes" ? applyRunes() : applyItems());
      toast.success(`${kind === "runes" ? "已应用：" : "已写入游戏商店："}${text(result?.label)}`);
    } catch (failure) {
      toast.error(rankedErrorText(failure));
    } finally {
      setApplying("");
    }
  };
  const runAll = async () => {
    if (!canApply) return;
    setApplying("all");
    const [runes, itemSet] = await Promise.allSettled([applyRunes(), applyItems()]);
    setApplying("");
    if (runes.status === "fulfilled" && itemSet.status === "fulfilled") toast.success("符文页和游戏内装备页均已应用");
    else if (runes.status === "rejected" && itemSet.status === "rejected") toast.error("应用失败，请确认仍处于当前英雄的选人阶段");
    else {
      const failed = runes.status === "rejected" ? runes : (itemSet as PromiseRejectedResult);
      toast.warning(`已完成一部分，另一项失败：${rankedErrorText(failed.reason)}`);
    }
  };
  return { applying, canApply, runOne, runAll };
}
