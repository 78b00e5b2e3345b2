import { kPatchVersion } from "./version";

// The balance notes of the current patch, delivered with the patch page's own chunk (only
// PatchPage imports this module, so the main script does not carry it).
//
// Eight changes are given in full. For the others the published notes were available to us by
// name, effect and category only: their summary says just that, and their one detail line sends
// the reader to the official notes. No figure here is ours.

export type PatchEffect = "buff" | "nerf" | "adjust";
export type PatchCategory = "hero" | "item" | "rune" | "augment" | "system";

export interface PatchChange {
  effect: PatchEffect;
  category: PatchCategory;
  name: string;
  championId?: number;
  summary: string;
  details: string[];
}

export interface PatchMode {
  id: string;
  name: string;
  description: string;
  changes: PatchChange[];
}

export interface PatchNotesRecord {
  version: string;
  /** Year-month-day of the release, a calendar day rather than an instant. */
  releaseDate: string;
  title: string;
  notice: string;
  highlights: string[];
  modes: PatchMode[];
}

const kEffectWord: Record<PatchEffect, string> = { buff: "加强", nerf: "削弱", adjust: "调整" };
const kCategoryWord: Record<PatchCategory, string> = {
  hero: "英雄",
  item: "装备",
  rune: "符文",
  augment: "强化符文",
  system: "系统",
};
const kSeeOfficialNotes = "详细数值请以国服官方版本公告为准";

/** A change known by name, effect and category only. */
function brief(effect: PatchEffect, category: PatchCategory, name: string, championId?: number): PatchChange {
  const change: PatchChange = {
    effect,
    category,
    name,
    summary: `${kCategoryWord[category]}${kEffectWord[effect]}`,
    details: [kSeeOfficialNotes],
  };
  if (championId !== undefined) change.championId = championId;
  return change;
}

const hero = (effect: PatchEffect, name: string, championId?: number) => brief(effect, "hero", name, championId);

const rift: PatchChange[] = [
  {
    effect: "buff",
    category: "hero",
    name: "牛头酋长 阿利斯塔",
    championId: 12,
    summary: "基础移动速度提升，增强游走能力",
    details: ["基础移动速度：330 → 335"],
  },
  {
    effect: "adjust",
    category: "hero",
    name: "虚空女皇 卑尔维斯",
    championId: 200,
    summary: "前期强度下调，成长与进化能力明显提升",
    details: [
      "基础攻速与攻速收益率：0.85 → 0.67；攻击力：60 → 55",
      "护甲：32 → 28；生命值：610 → 580；成长护甲与成长生命值提高",
      "被动：技能后攻速改为持续3秒；每层攻速成长上限提高",
      "第4项调整：内容以国服官方版本公告为准",
      "第5项调整：内容以国服官方版本公告为准",
      "第6项调整：内容以国服官方版本公告为准",
      "第7项调整：内容以国服官方版本公告为准",
      "第8项调整：内容以国服官方版本公告为准",
    ],
  },
  hero("buff", "虚空之女 卡莎", 145),
  {
    effect: "nerf",
    category: "hero",
    name: "灰烬驱魔人 洛克",
    summary: "生命值、Q伤害、W移速和回复能力下调",
    details: [
      "生命值：655 → 620",
      "Q伤害：下调，数值以国服官方版本公告为准",
      "W移速：下调，数值以国服官方版本公告为准",
      "回复能力：下调，数值以国服官方版本公告为准",
    ],
  },
  hero("buff", "扭曲树精 茂凯", 57),
  hero("adjust", "铁铠冥魂 莫德凯撒", 82),
  hero("nerf", "百裂冥犬 纳亚菲利", 950),
  hero("nerf", "放逐之刃 锐雯", 92),
  hero("nerf", "解脱者 塞拉斯", 517),
  hero("buff", "不灭狂雷 沃利贝尔", 106),
  hero("buff", "生化魔人 扎克", 154),
  {
    effect: "buff",
    category: "item",
    name: "破垒者",
    summary: "价格降低，成型炸药伤害提高",
    details: ["费用：3200 → 3000金币", "成型炸药伤害：30 + 150%护甲穿透 → 50 + 150%护甲穿透"],
  },
  brief("buff", "item", "界弓"),
  brief("buff", "item", "育恩塔尔荒野箭"),
  brief("nerf", "rune", "多面手"),
];

const mayhem: PatchChange[] = [
  {
    effect: "buff",
    category: "system",
    name: "全局伤害修正规则",
    summary: "英雄伤害修正现在会影响装备和强化符文伤害",
    details: ["造成伤害修正的范围由技能与攻击扩展至技能、攻击、装备和强化符文"],
  },
  hero("buff", "阿狸", 103),
  hero("adjust", "阿克尚", 166),
  hero("buff", "阿利斯塔", 12),
  hero("nerf", "安蓓萨", 799),
  hero("adjust", "安妮", 1),
  hero("nerf", "艾希", 22),
  hero("buff", "库奇", 42),
  hero("nerf", "艾克", 245),
  hero("adjust", "彗", 910),
  hero("nerf", "烬", 202),
  hero("buff", "卡莎", 145),
  hero("nerf", "千珏", 203),
  hero("buff", "克格莫", 96),
  hero("nerf", "卢锡安", 236),
  hero("buff", "玛尔扎哈", 90),
  hero("nerf", "厄运小姐", 21),
  hero("nerf", "莫德凯撒", 82),
  hero("nerf", "莫甘娜", 25),
  hero("nerf", "内瑟斯", 75),
  hero("nerf", "奇亚娜", 246),
  hero("adjust", "瑞兹", 13),
  hero("buff", "赛娜", 235),
  hero("nerf", "辛吉德", 27),
  hero("buff", "斯莫德", 901),
  hero("nerf", "索拉卡", 16),
  hero("buff", "提莫", 17),
  hero("nerf", "特朗德尔", 48),
  hero("buff", "赵信", 5),
  hero("adjust", "基兰", 26),
  hero("buff", "吉格斯", 115),
  brief("buff", "augment", "自适应防护"),
  {
    effect: "buff",
    category: "augment",
    name: "软弹啪叽抓",
    summary: "冷却时间缩短",
    details: ["冷却时间：45秒 → 35秒"],
  },
  brief("buff", "augment", "泰坦的坚决"),
  brief("buff", "augment", "濒死悟道"),
  brief("buff", "augment", "大地苏醒"),
  brief("buff", "augment", "无尽大杀四方"),
  brief("buff", "augment", "连锁反应"),
  brief("nerf", "augment", "暴击飞弹"),
  brief("adjust", "augment", "空投熊"),
  brief("buff", "augment", "轻拍背部"),
  brief("adjust", "augment", "仁慈打击"),
];

const arena: PatchChange[] = [
  hero("buff", "阿卡丽", 84),
  hero("buff", "巴德", 432),
  hero("buff", "伊莉丝", 60),
  hero("adjust", "卡莎", 145),
  hero("buff", "灰烬驱魔人 洛克"),
  hero("buff", "魔腾", 56),
  hero("buff", "莎弥拉", 360),
  hero("nerf", "萨勒芬妮", 147),
  hero("buff", "塔姆", 223),
  hero("buff", "锤石", 412),
  hero("buff", "崔斯特", 4),
  hero("buff", "沃里克", 19),
  hero("buff", "扎克", 154),
  brief("buff", "item", "巫妖之祸"),
  {
    effect: "adjust",
    category: "augment",
    name: "恶魔之握",
    summary: "最大等级降低，但伤害上限提高且冷却缩短",
    details: ["最大等级：3 → 2", "伤害上限：200 → 300", "冷却：18秒 → 12秒"],
  },
  brief("nerf", "augment", "暴击律动"),
  brief("buff", "augment", "蜂巢思维"),
  brief("adjust", "augment", "镭射眼"),
  brief("buff", "augment", "回力OK镖"),
  brief("buff", "augment", "不祥契约"),
  brief("adjust", "augment", "法术苏醒"),
  brief("nerf", "augment", "大地苏醒"),
  brief("nerf", "augment", "踢踏舞"),
  brief("nerf", "augment", "精准奇才"),
  brief("nerf", "augment", "一板一眼"),
  {
    effect: "buff",
    category: "system",
    name: "暴击转适应之力",
    summary: "超过100%暴击后的转化率提高",
    details: ["转化率：0.68:1 → 1:1"],
  },
];

export const PatchNotes: PatchNotesRecord = {
  version: kPatchVersion,
  releaseDate: "2026-07-30",
  title: "7月30日版本更新",
  notice: "国服公告数值；版本内仍可能根据实际运行情况继续调整。",
  highlights: [
    "排位赛第3赛季开启，勇气之神佑改为获胜时获得双倍胜点",
    "超凡大师恢复有限双排，傲世宗师与最强王者仍无法双排",
    "海克斯大乱斗的伤害修正现在会同时影响装备与强化符文伤害",
  ],
  modes: [
    { id: "rift", name: "召唤师峡谷", description: "英雄、装备与符文的常规峡谷平衡调整", changes: rift },
    { id: "mayhem", name: "海克斯大乱斗", description: "英雄模式修正与强化符文调整", changes: mayhem },
    { id: "arena", name: "斗魂竞技场", description: "英雄、装备、强化符文与系统调整", changes: arena },
  ],
};
