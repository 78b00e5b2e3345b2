import type { TFunction } from "i18next";
import { kPatchVersion } from "../patch/version";
import { findMode } from "./modeRegistry";
import type { StoredRoute } from "./routes";

const kPageKeys: Partial<Record<StoredRoute, string>> = {
  start: "nav.start",
  search: "nav.search",
  game: "nav.game",
  mayhem: "mayhem.title",
  auxiliary: "nav.auxiliary",
  settings: "nav.settings",
};

/** The page's name as the side navigation says it (the patch page by its version). */
export function routeName(route: StoredRoute, t: TFunction): string {
  if (route === "patch") return t("patch.pageName", { version: kPatchVersion });
  const mode = findMode(route === "rift" || route === "aram" || route === "classic" || route === "arena" ? route : undefined);
  return t(mode?.labelKey ?? kPageKeys[route] ?? "nav.start");
}
