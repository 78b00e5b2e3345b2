import type { StatusOnlyProps } from "./pageProps";

export function ModeLoadoutPage(_props: StatusOnlyProps) {
  return <section className="page mode-loadout-page" />;
}
