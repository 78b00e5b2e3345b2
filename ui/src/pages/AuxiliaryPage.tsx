import type { StatusOnlyProps } from "./pageProps";

export function AuxiliaryPage(_props: StatusOnlyProps) {
  return <section className="page auxiliary-page" />;
}
