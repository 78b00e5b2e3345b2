import { describe, expect, it } from "vitest";
import { decideNavigation, type NavigatorMemory, type NavigatorDecision } from "../src/app/sessionNavigation";
import { measureViewport } from "../src/app/ViewportScale";
import type { GameSessionContext } from "../src/services/types";

interface Step {
  at: number;
  ctx: GameSessionContext;
  want: NavigatorDecision;
}

interface Case {
  name: string;
  steps: Step[];
}

const ctx = (sessionId: string, phase: string, mode: string): GameSessionContext => ({ sessionId, phase, mode });

describe("decideNavigation", () => {
  const cases: Case[] = [
    {
      name: "a new session in champ select moves once",
      steps: [
        { at: 0, ctx: ctx("a", "ChampSelect", "aram"), want: { kind: "navigate", route: "aram" } },
        { at: 10, ctx: ctx("a", "InProgress", "aram"), want: { kind: "none" } },
        { at: 20, ctx: ctx("b", "GameStart", "rift"), want: { kind: "navigate", route: "rift" } },
      ],
    },
    {
      name: "inactive phases and missing session ids do nothing",
      steps: [
        { at: 0, ctx: ctx("a", "Lobby", "aram"), want: { kind: "none" } },
        { at: 0, ctx: ctx("a", "None", "aram"), want: { kind: "none" } },
        { at: 0, ctx: { phase: "ChampSelect", mode: "aram" }, want: { kind: "none" } },
        { at: 1, ctx: ctx("a", "Reconnect", "arena"), want: { kind: "navigate", route: "arena" } },
      ],
    },
    {
      name: "an unknown mode waits out 2500 ms from first sight, then goes to the game page",
      steps: [
        { at: 1000, ctx: ctx("u", "ChampSelect", "unknown"), want: { kind: "wait", delayMs: 2500 } },
        { at: 2000, ctx: ctx("u", "ChampSelect", "unknown"), want: { kind: "wait", delayMs: 1500 } },
        { at: 3500, ctx: ctx("u", "ChampSelect", "unknown"), want: { kind: "navigate", route: "game" } },
      ],
    },
    {
      name: "a known mode arriving during the wait navigates at once",
      steps: [
        { at: 0, ctx: ctx("u", "ChampSelect", "unknown"), want: { kind: "wait", delayMs: 2500 } },
        { at: 100, ctx: ctx("u", "ChampSelect", "classic"), want: { kind: "navigate", route: "classic" } },
      ],
    },
    {
      name: "a different unknown session starts its own wait",
      steps: [
        { at: 0, ctx: ctx("u", "ChampSelect", "unknown"), want: { kind: "wait", delayMs: 2500 } },
        { at: 2000, ctx: ctx("v", "ChampSelect", "unknown"), want: { kind: "wait", delayMs: 2500 } },
      ],
    },
    {
      name: "a mode outside the registry goes to the game page",
      steps: [{ at: 0, ctx: ctx("t", "InProgress", "tft"), want: { kind: "navigate", route: "game" } }],
    },
  ];

  it.each(cases)("$name", ({ steps }) => {
    const memory: NavigatorMemory = { handledSessionIds: [] };
    for (const step of steps) expect(decideNavigation(memory, step.ctx, step.at)).toEqual(step.want);
  });

  it("forgets the oldest session after 33", () => {
    const memory: NavigatorMemory = { handledSessionIds: [] };
    for (let i = 0; i < 33; i++) decideNavigation(memory, ctx(`s${i}`, "ChampSelect", "rift"), i);
    expect(memory.handledSessionIds).toHaveLength(32);
    expect(decideNavigation(memory, ctx("s1", "InProgress", "rift"), 99)).toEqual({ kind: "none" });
    expect(decideNavigation(memory, ctx("s0", "InProgress", "rift"), 100)).toEqual({ kind: "navigate", route: "rift" });
  });
});

describe("measureViewport", () => {
  const cases = [
    { name: "twice the design size", input: [2560, 1640], want: { width: 2560, height: 1640, scale: 2 } },
    { name: "wide but design height", input: [1920, 820], want: { width: 1920, height: 820, scale: 1 } },
    { name: "smaller window is never shrunk", input: [1000, 700], want: { width: 1000, height: 700, scale: 1 } },
    { name: "the smaller ratio wins", input: [3840, 1230], want: { width: 3840, height: 1230, scale: 1.5 } },
    { name: "zero size counts as one pixel", input: [0, 0], want: { width: 1, height: 1, scale: 1 } },
  ];
  it.each(cases)("$name", ({ input, want }) => {
    expect(measureViewport(input[0], input[1])).toEqual(want);
  });
});
