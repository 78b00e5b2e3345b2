// The page of route "classic": the client's recommended rune pages for the champion of live
// champion select, or one chosen by hand, and the button that writes one as a rune page.
// Fixed Chinese texts in both interface languages.
import { CircleCheck, Dot, RefreshCw, Sparkles, WandSparkles } from "lucide-react";
import { useId, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { useChampionList } from "../champions/useChampionList";
import { ChampionPicker } from "../champions/ChampionPicker";
import { text } from "../shared/recordReads";
import { applyModeRunes, getModeLoadout } from "../loadout/commands";
import { kLaneLabels, kLanes, plainText, startLane, type Lane } from "../loadout/loadoutText";
import type { ModeLoadout } from "../loadout/replies";
import { CachedAssetImage } from "../shared/CachedAssetImage";
import { inactiveButton } from "../shared/inactive";
import { kSpinning } from "../shared/Spinner";
import { errorText } from "../services/errorText";
import { championIconUrl } from "../services/images";
import { usePolledCall } from "../services/usePolledCall";
import type { ModeLoadoutProps } from "./pageProps";
import "../loadout/loadout.css";

const kPollMs = 1800;
// One toast per kind: a failing poll replaces the last one instead of stacking a new one.
const kLoadoutToastId = "mode-loadout:loadout-error";

type LaneSource = "" | "pressed" | "filled";

export function ModeLoadoutPage({ mode, status }: ModeLoadoutProps) {
  const connected = status.connected;
  const champions = useChampionList();
  const catalogue = useMemo(() => champions.data ?? [], [champions.data]);
  const byId = useMemo(() => new Map(catalogue.map((c) => [c.id, c])), [catalogue]);

  const [manual, setManual] = useState<number | undefined>(undefined);
  const [detected, setDetected] = useState(0);
  const [lane, setLaneState] = useState<{ lane: string; source: LaneSource }>({ lane: "", source: "" });
  const [loadout, setLoadout] = useState<ModeLoadout | undefined>(undefined);
  const [index, setIndex] = useState(0);
  const [applying, setApplying] = useState(false);
  const statusId = useId();
  const noPageId = useId();
  const laneCaption = useId();
  const [pickerOpen, setPickerOpen] = useState(false);
  const [refreshCount, setRefreshCount] = useState(0);

  // A lost connection drops the loadout and the detected champion (a manual choice and the
  // lane stay). Adjusted during render, so no frame shows the old loadout.
  const [wasConnected, setWasConnected] = useState(connected);
  if (wasConnected !== connected) {
    setWasConnected(connected);
    if (!connected) {
      setLoadout(undefined);
      setDetected(0);
    }
  }

  const effectiveId = manual ?? detected;
  const entry = effectiveId > 0 ? byId.get(effectiveId) : undefined;
  const alias = entry ? text(entry.alias) : "";

  // The recommendation index starts again for each champion and lane.
  const indexKey = `${effectiveId}:${lane.lane}`;
  const [shownIndexKey, setShownIndexKey] = useState(indexKey);
  if (shownIndexKey !== indexKey) {
    setShownIndexKey(indexKey);
    setIndex(0);
  }

  const loading = usePolledCall(
    {
      enabled: connected,
      repeat: manual === undefined,
      intervalMs: kPollMs,
      call: () => getModeLoadout(mode, manual, alias || undefined, lane.lane || undefined),
      onReply: (next) => {
        const nextDetected = next.detected ? next.championId : 0;
        setLoadout(next);
        setDetected(nextDetected);
        if (manual === undefined && lane.source === "filled" && nextDetected !== detected) {
          // A lane taken from an earlier reply belongs to that champion: ask again without it.
          setLaneState({ lane: "", source: "" });
        } else if (!lane.lane && next.position) {
          setLaneState({ lane: next.position, source: "filled" });
        }
      },
      onError: (failure) => {
        setLoadout(undefined);
        toast.error(errorText(failure), { id: kLoadoutToastId });
      },
    },
    [mode, manual, lane.lane, alias, refreshCount],
  );

  const recommendations = loadout?.recommendations ?? [];
  const shownIndex = recommendations[index] ? index : 0;
  const current = recommendations[shownIndex];
  // Without a client or a champion the page shows no apply button. Without a rune page (being
  // read, or none from the client) the one that shows waits, described by the line that says so;
  // while one applies both wait.
  const applicable = connected && entry !== undefined && current !== undefined;
  const canApply = applicable && !applying;

  const apply = async () => {
    if (!canApply || !entry) return;
    setApplying(true);
    try {
      const result = await applyModeRunes(mode, entry.id, entry.name, lane.lane || loadout?.position || "MIDDLE", index);
      toast.success(`已应用：${text(result?.label)}`);
    } catch (failure) {
      toast.error(errorText(failure));
    } finally {
      setApplying(false);
    }
  };
  const applyButton = inactiveButton(!canApply, () => void apply(), applicable ? undefined : noPageId);

  const choose = (id: number) => {
    setManual(id);
    setLaneState({ lane: startLane(byId.get(id)?.positions), source: "pressed" });
    setPickerOpen(false);
  };
  const followLive = () => {
    setManual(undefined);
    setLaneState({ lane: "", source: "" });
    setPickerOpen(false);
  };
  // The follow button goes with its press: focus goes first to the champion button, which shows
  // the live champion then.
  const championButton = useRef<HTMLButtonElement>(null);
  const followLiveHere = () => {
    championButton.current?.focus();
    followLive();
  };

  const contextLine = manual !== undefined ? "手动选择" : detected > 0 ? "选人阶段已识别" : "英雄上下文";

  return (
    <section className="page mode-loadout-page">
      <header className="mode-loadout-header">
        <div>
          <span className="mode-loadout-eyebrow">LEAGUE CLASSIC · 配置工作台</span>
          <h1>经典模式</h1>
          <p>经典模式使用独立符文工作台；装备图标已启用模式编号兼容。</p>
        </div>
        <div className="mode-loadout-status">
          <span className={`mode-status-dot${connected ? " connected" : ""}`} />
          <span id={statusId}>{connected ? "客户端已连接" : "等待客户端"}</span>
          {/* Without a client it waits too, described by the status beside it. */}
          <button
            type="button"
            className="mode-refresh-button"
            {...inactiveButton(!connected || loading, () => setRefreshCount((n) => n + 1), connected ? undefined : statusId)}
          >
            <RefreshCw size={14} className={loading ? kSpinning : undefined} aria-hidden="true" />
            刷新
          </button>
        </div>
      </header>
      <div className="mode-loadout-scroll">
        <div className="mode-champion-context">
          <button ref={championButton} type="button" className="mode-champion-select" onClick={() => setPickerOpen(true)}>
            {entry ? (
              <CachedAssetImage
                assetKind="champion"
                assetId={entry.id}
                remoteUrl={championIconUrl(entry.id)}
                width={58}
                height={58}
              />
            ) : (
              <span className="mode-champion-placeholder">
                <Sparkles size={20} aria-hidden="true" />
              </span>
            )}
            <span className="mode-champion-text">
              <small>{contextLine}</small>
              <strong>{entry ? entry.name : "点击选择英雄"}</strong>
              <span>{entry ? `#${entry.id} · 点击更换` : "进入选人阶段后也会自动切换"}</span>
            </span>
          </button>
          <div className="mode-position-picker" role="group" aria-labelledby={laneCaption}>
            <small id={laneCaption}>分路</small>
            {kLanes.map((key) => (
              <button
                key={key}
                type="button"
                data-lane={key}
                className={lane.lane === key ? "active" : undefined}
                aria-pressed={lane.lane === key}
                onClick={() => setLaneState({ lane: key, source: "pressed" })}
              >
                {kLaneLabels[key]}
                {loadout?.recommendedPositions.includes(key) && <em>推荐</em>}
              </button>
            ))}
          </div>
          {manual !== undefined && (
            <button type="button" className="mode-follow-live" onClick={followLiveHere}>
              跟随实时选人
            </button>
          )}
        </div>

        {!connected ? (
          <div className="mode-loadout-empty">
            <Dot size={22} aria-hidden="true" />
            <strong>连接英雄联盟客户端后可使用</strong>
            <span>推荐可以浏览，应用操作只会在你主动点击时执行。</span>
          </div>
        ) : !entry ? (
          <div className="mode-loadout-empty">
            <Sparkles size={22} aria-hidden="true" />
            <strong>选择一个英雄开始配置</strong>
            <span>进入选人阶段后 沃恩助手 也会自动识别你的英雄。</span>
          </div>
        ) : (
          <>
            <div className="mode-loadout-grid classic-only">
              <section className="mode-rune-panel">
                <header>
                  <small>RUNE PAGE</small>
                  <h2>推荐符文</h2>
                  <span className="mode-rune-lane">{kLaneLabels[lane.lane as Lane] ?? ""}</span>
                </header>
                {current ? (
                  <>
                    <div className="mode-rune-tabs">
                      {recommendations.map((rec, i) => (
                        <button
                          key={i}
                          type="button"
                          className={i === shownIndex ? "active" : undefined}
                          aria-pressed={i === shownIndex}
                          onClick={() => setIndex(i)}
                        >
                          <b>{i + 1}</b>
                          <span>{rec.keystoneName}</span>
                          <small>{i === 0 ? "优先方案" : `备选方案 ${i}`}</small>
                        </button>
                      ))}
                    </div>
                    <div className="mode-rune-perks">
                      {current.perks.map((perk, i) => {
                        const keystone = perk.slotType === "kKeyStone";
                        const size = keystone ? 46 : 36;
                        return (
                          <span
                            key={`${perk.id}:${i}`}
                            className={`mode-rune-perk${keystone ? " keystone" : ""}`}
                            title={`${perk.name}：${plainText(perk.shortDesc)}`}
                          >
                            <CachedAssetImage
                              assetKind="perk"
                              assetId={perk.id}
                              remoteUrl={perk.iconUrl}
                              width={size}
                              height={size}
                              className={keystone ? "keystone" : undefined}
                            />
                            <span>{perk.name}</span>
                          </span>
                        );
                      })}
                    </div>
                    <button type="button" className="mode-apply-button secondary" {...applyButton}>
                      <WandSparkles size={14} aria-hidden="true" />
                      {applying ? "正在写入…" : "仅应用符文"}
                    </button>
                  </>
                ) : (
                  <div className="mode-panel-empty">
                    <RefreshCw size={16} className={loading ? kSpinning : undefined} aria-hidden="true" />
                    <span id={noPageId}>{loadout?.runeError || "正在读取客户端推荐符文"}</span>
                  </div>
                )}
              </section>
            </div>
            <footer className="mode-loadout-actions">
              <CircleCheck size={16} aria-hidden="true" />
              <div>
                <strong>只更新 沃恩助手 管理的符文页</strong>
                <span>不删除你的其他页面，也不会在游戏中自动购买装备。</span>
              </div>
              <button type="button" className="mode-apply-button" {...applyButton}>
                <WandSparkles size={14} aria-hidden="true" />
                {applying ? "正在应用…" : "一键应用符文"}
              </button>
            </footer>
          </>
        )}
      </div>
      {pickerOpen && (
        <ChampionPicker
          title="选择经典模式英雄"
          eyebrow="配置工作台"
          champions={catalogue}
          selectedIds={effectiveId > 0 ? [effectiveId] : []}
          clearLabel="跟随实时选人"
          onClose={() => setPickerOpen(false)}
          onSelect={choose}
          onClear={followLive}
        />
      )}
    </section>
  );
}
