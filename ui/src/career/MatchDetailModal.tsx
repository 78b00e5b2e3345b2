// One finished match in a modal dialog. It loads nothing: its owner passes the detail (or none
// while loading or after a failure) and the catalogue maps.
import type { TFunction } from "i18next";
import { useTranslation } from "react-i18next";
import { AugmentIconRow } from "../mayhem/AugmentIconRow";
import { GameAssetIcon } from "../shared/CachedAssetImage";
import { findItem } from "../services/findItem";
import { formatDuration, formatKda, formatMatchTime, kMissing, queueNameKey } from "../services/format";
import type { MatchDetailDto, MatchParticipantDto } from "../services/types";
import type { CatalogMaps } from "./catalogs";
import { MatchAwardPortrait } from "./MatchAwardPortrait";
import { canOpenCareer, compactNumber, objectiveText, teamGroups, type TeamGroup } from "./matchDetail";
import { num, text } from "../shared/recordReads";
import { DialogClose, DialogFrame } from "../shared/DialogFrame";
import { itemSlots, kMayhemQueueId, scoreText } from "./values";

export interface MatchDetailModalProps extends CatalogMaps {
  detail?: MatchDetailDto | null;
  loading: boolean;
  focusPuuid?: string | null;
  onOpenCareer: (riotId: string) => void;
  onClose: () => void;
}

export function MatchDetailModal({ detail, loading, onClose, ...rest }: MatchDetailModalProps) {
  const { t, i18n } = useTranslation();

  const shown = detail && typeof detail === "object" ? detail : undefined;
  const queueId = num(shown?.queueId);
  const summary = shown && [
    [t("detail.time"), formatMatchTime(num(shown.gameCreation), i18n.language)],
    [t("detail.mode"), t(`queues.${queueNameKey(queueId, text(shown.queueKey))}`)],
    [t("detail.duration"), formatDuration(num(shown.gameDuration))],
    [t("detail.matchId"), shown.gameId === undefined || shown.gameId === null ? kMissing : String(num(shown.gameId))],
  ];

  return (
    <DialogFrame backdropClassName="match-detail-backdrop" className="match-detail-modal" name={{ label: t("search.detail") }} onClose={onClose}>
      <DialogClose className="match-detail-close">×</DialogClose>
      <div className="match-detail-scroll">
        <div className="match-detail-content">
          {loading && <div className="career-loading">{t("common.loading")}</div>}
          {summary && (
            <div className="match-detail-summary">
              {summary.map(([label, value]) => (
                <div key={label} className="match-detail-summary-cell">
                  <span>{label}</span>
                  <strong>{value}</strong>
                </div>
              ))}
            </div>
          )}
          {shown &&
            teamGroups(shown).map((group) => (
              <TeamSection key={group.teamId} group={group} mayhem={queueId === kMayhemQueueId} {...rest} />
            ))}
        </div>
      </div>
    </DialogFrame>
  );
}

type TeamSectionProps = Omit<MatchDetailModalProps, "detail" | "loading" | "onClose"> & {
  group: TeamGroup;
  mayhem: boolean;
};

/** The side a team id stands for in the client's records: 100 is blue, 200 red. */
function teamName(t: TFunction, teamId: number): string {
  if (teamId === 100) return t("detail.blueTeam");
  if (teamId === 200) return t("detail.redTeam");
  return t("detail.team", { id: teamId });
}

// Each team is a table for assistive technology (the rows keep their grid layout, so the table is
// made of ARIA roles rather than table elements): its name the team and its result, one column
// header a column, one row a player whose header cell is the player and champion. The totals
// above it are a list of labelled values.
function TeamSection({ group, mayhem, ...rest }: TeamSectionProps) {
  const { t } = useTranslation();
  const sum = (key: "kills" | "deaths" | "assists" | "goldEarned") =>
    group.participants.reduce((total, p) => total + num(p[key]), 0);
  const o = group.objectives;
  const objectives: [string, unknown][] = [
    ["detail.towers", o?.towerKills],
    ["detail.dragons", o?.dragonKills],
    ["detail.barons", o?.baronKills],
    ["detail.inhibitors", o?.inhibitorKills],
  ];
  const result = t(group.won ? "detail.winner" : "detail.loser");
  const caption = t("detail.teamCaption", { team: teamName(t, group.teamId), result });
  const columns = [t("detail.loadout"), "KDA", t("detail.cs"), t("detail.gold"), t("detail.damage"), t("detail.vision"), t("career.performanceScore")];
  return (
    <section className={`match-detail-team ${group.won ? "win" : "lose"}${mayhem ? " mayhem" : ""}`}>
      <header className="match-detail-team-head">
        <strong className="match-detail-team-title">{result}</strong>
        <ul className="match-detail-team-totals">
          <li className="match-detail-team-kda">
            <span className="visually-hidden">{"KDA "}</span>
            {`${sum("kills")} / ${sum("deaths")} / ${sum("assists")}`}
          </li>
          <li className="match-detail-team-gold">
            <span className="visually-hidden">{`${t("detail.gold")} `}</span>
            {compactNumber(sum("goldEarned"))}
          </li>
        </ul>
        <ul className="match-detail-objectives">
          {objectives.map(([key, value]) => (
            <li key={key}>{`${t(key)} ${objectiveText(value)}`}</li>
          ))}
        </ul>
      </header>
      <div className="match-detail-table" role="table" aria-label={caption}>
        <div className="match-detail-columns" role="row">
          <span role="columnheader">
            <span className="visually-hidden">{t("detail.player")}</span>
          </span>
          {columns.map((column) => (
            <span key={column} role="columnheader">
              {column}
            </span>
          ))}
        </div>
        {group.participants.map((p, i) => (
          <PlayerRow
            key={`${text(p.puuid)}:${i}`}
            player={p}
            award={i === group.pick ? group.award : undefined}
            mayhem={mayhem}
            {...rest}
          />
        ))}
      </div>
    </section>
  );
}

type PlayerRowProps = Omit<TeamSectionProps, "group"> & {
  player: MatchParticipantDto;
  award?: "mvp" | "svp";
};

function PlayerRow({ player: p, award, mayhem, focusPuuid, championNames, itemCatalog, spellCatalog, onOpenCareer }: PlayerRowProps) {
  const { t } = useTranslation();
  const riotId = text(p.riotId);
  const championId = num(p.championId);
  const focus = !!focusPuuid && focusPuuid === p.puuid;
  const open = canOpenCareer(riotId);
  const vision = num(p.visionScore);
  return (
    <div className={`match-detail-player${focus ? " focus" : ""}`} role="row">
      <div className="match-detail-identity-cell" role="rowheader">
      <button
        type="button"
        className="match-detail-identity"
        disabled={!open}
        title={open ? t("game.openCareer", { name: riotId }) : undefined}
        onClick={() => open && onOpenCareer(riotId)}
      >
        <MatchAwardPortrait
          championId={championId}
          size={44}
          award={award}
          hint={award ? t(award === "mvp" ? "detail.mvpHint" : "detail.svpHint") : undefined}
        />
        <span className="match-detail-names">
          <strong title={riotId}>{riotId}</strong>
          <small>
            {`${championNames.get(championId) ?? t("start.championFallback", { id: championId })} · ${t("detail.level")} ${num(p.champLevel)}`}
          </small>
        </span>
      </button>
      </div>
      <div className="match-detail-loadout" role="cell">
        <span className="match-detail-spells">
          {[p.spell1Id, p.spell2Id].map((id, i) => (
            <GameAssetIcon key={i} kind="spell" size={20} entry={spellCatalog.get(num(id))} />
          ))}
        </span>
        <span className="match-detail-items">
          {itemSlots(p.itemIds).map((id, i) => (
            <GameAssetIcon key={i} kind="item" size={25} entry={id > 0 ? findItem(id, itemCatalog) : undefined} />
          ))}
        </span>
        {mayhem && <AugmentIconRow augmentIds={p.augmentIds} className="match-detail-augments" label={t("detail.augments")} />}
      </div>
      <span className="match-detail-kda" role="cell">
        {formatKda(num(p.kills), num(p.deaths), num(p.assists))}
      </span>
      <span role="cell">{num(p.cs)}</span>
      <span role="cell">{compactNumber(p.goldEarned)}</span>
      <span role="cell">{compactNumber(p.damageToChampions)}</span>
      <span role="cell">{vision > 0 ? vision : kMissing}</span>
      <span className="match-detail-score" role="cell" title={t("career.performanceScoreHint")}>
        {scoreText(p.performanceScore)}
      </span>
    </div>
  );
}
