import type { ModeLoadoutProps } from "./pageProps";

export function ModeLoadoutPage(_props: ModeLoadoutProps) {
  return <section className="page mode-loadout-page" />;
}
