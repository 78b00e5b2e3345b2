import type { StatusOnlyProps } from "./pageProps";

export function RankedRiftPage(_props: StatusOnlyProps) {
  return <section className="page ranked-rift-page" />;
}
