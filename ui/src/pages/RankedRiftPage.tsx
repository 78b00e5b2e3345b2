// The page of route "rift": a champion's ranked build (live champion select or previewed by
// hand) with the buttons that write it into the client, and the ranked tier list by lane.
// Fixed Chinese texts in both interface languages.
import { BarChart3, WandSparkles } from "lucide-react";
import { useMemo, useState } from "react";
import { toast } from "sonner";
import { useChampionList } from "../champions/useChampionList";
import { ChampionPicker } from "../champions/ChampionPicker";
import { getRankedRiftLoadout, getRankedRiftTiers } from "../loadout/commands";
import type { Lane } from "../loadout/loadoutText";
import { laneOf, rankedErrorText } from "../loadout/rankedFormat";
import { RankedBuildTab } from "../loadout/RankedBuildTab";
import { RankedRiftHeader } from "../loadout/RankedRiftHeader";
import { RankedTierTab } from "../loadout/RankedTierTab";
import { kNoTiers, type RankedLoadout, type TierList } from "../loadout/replies";
import { useRankedApply } from "../loadout/useRankedApply";
import { useRankedLookups } from "../loadout/useRankedLookups";
import { text } from "../shared/recordReads";
import { usePolledCall } from "../services/usePolledCall";
import type { StatusOnlyProps } from "./pageProps";
import "../loadout/loadout.css";

const kPollMs = 1800;
const kLoadoutToastId = "ranked-rift:loadout-error";
const kTierToastId = "ranked-rift:tier-error";

export function RankedRiftPage({ status }: StatusOnlyProps) {
  const connected = status.connected;
  const champions = useChampionList();
  const catalogue = useMemo(() => champions.data ?? [], [champions.data]);
  const { byId, byAlias, items, spells } = useRankedLookups(catalogue);

  const [tab, setTab] = useState<"build" | "tier">("build");
  const [preview, setPreview] = useState<number | undefined>(undefined);
  const [live, setLive] = useState(0);
  const [loadout, setLoadout] = useState<RankedLoadout | undefined>(undefined);
  const [tiers, setTiers] = useState<TierList>(kNoTiers);
  const [runeIndex, setRuneIndex] = useState(0);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [refreshCount, setRefreshCount] = useState(0);
  const [tierLane, setTierLane] = useState<Lane>("JUNGLE");
  const [tierSearch, setTierSearch] = useState("");

  const effectiveId = preview ?? live;
  const entry = effectiveId > 0 ? byId.get(effectiveId) : undefined;
  const championKey = useMemo(() => {
    if (!entry) return "";
    const alias = text(entry.alias).trim();
    if (alias) return alias;
    return tiers.rows.find((row) => row.name === entry.name)?.key ?? "";
  }, [entry, tiers.rows]);
  const positions = entry && Array.isArray(entry.positions) ? (entry.positions as unknown[]) : [];
  const previewLane = laneOf(positions[0]);

  const loadoutLoading = usePolledCall(
    {
      enabled: true,
      repeat: true,
      intervalMs: kPollMs,
      call: () => getRankedRiftLoadout(preview, championKey || undefined, previewLane),
      onReply: (next) => {
        setLoadout(next);
        setLive(next.liveChampionId);
        if (next.assignedPosition) setTierLane(next.assignedPosition);
      },
      onError: (failure) => toast.error(rankedErrorText(failure), { id: kLoadoutToastId }),
    },
    [championKey, previewLane, preview, refreshCount],
  );
  const tierLoading = usePolledCall(
    {
      enabled: true,
      repeat: false,
      intervalMs: 0,
      call: getRankedRiftTiers,
      onReply: setTiers,
      onError: (failure) => toast.error(`英雄强度加载失败：${rankedErrorText(failure)}`, { id: kTierToastId }),
    },
    [refreshCount],
  );
  const loading = loadoutLoading || tierLoading;

  // The chosen rune build starts again for each champion and previewed lane.
  const indexKey = `${effectiveId}:${loadout?.previewPosition ?? ""}`;
  const [shownIndexKey, setShownIndexKey] = useState(indexKey);
  if (shownIndexKey !== indexKey) {
    setShownIndexKey(indexKey);
    setRuneIndex(0);
  }

  const builds = loadout?.runeBuilds ?? [];
  const apply = useRankedApply({
    championId: effectiveId,
    championName: entry?.name ?? "",
    championKey,
    runeIndex,
    ready: entry !== undefined && loadout?.canApply === true && builds.length > 0,
  });

  const choose = (id: number) => {
    setPreview(id);
    setPickerOpen(false);
    setTab("build");
  };

  return (
    <section className="page ranked-rift-page">
      <RankedRiftHeader connected={connected} loading={loading} onRefresh={() => setRefreshCount((n) => n + 1)} />
      <nav className="ranked-rift-tabs" aria-label="召唤师峡谷功能">
        <button type="button" className={tab === "build" ? "active" : undefined} aria-pressed={tab === "build"} onClick={() => setTab("build")}>
          <WandSparkles size={14} aria-hidden="true" />
          配装推荐
        </button>
        <button type="button" className={tab === "tier" ? "active" : undefined} aria-pressed={tab === "tier"} onClick={() => setTab("tier")}>
          <BarChart3 size={14} aria-hidden="true" />
          英雄强度
        </button>
      </nav>
      {/* One scroll box per tab: each tab opens at its top, not where the other was left. */}
      <div key={tab} className="ranked-rift-scroll">
        {tab === "build" ? (
          <RankedBuildTab
            entry={entry}
            preview={preview}
            live={live}
            loadout={loadout}
            build={builds[runeIndex] ?? builds[0]}
            onChooseBuild={setRuneIndex}
            items={items}
            spells={spells}
            apply={apply}
            onOpenPicker={() => setPickerOpen(true)}
            onFollowClient={() => setPreview(undefined)}
          />
        ) : (
          <RankedTierTab
            tiers={tiers}
            loading={tierLoading}
            lane={tierLane}
            onLane={setTierLane}
            search={tierSearch}
            onSearch={setTierSearch}
            assigned={loadout?.assignedPosition}
            byAlias={byAlias}
            onChoose={choose}
          />
        )}
      </div>
      {pickerOpen && (
        <ChampionPicker
          title="选择要查看的英雄"
          eyebrow="英雄预览"
          champions={catalogue}
          selectedIds={effectiveId > 0 ? [effectiveId] : []}
          onClose={() => setPickerOpen(false)}
          onSelect={choose}
        />
      )}
    </section>
  );
}
