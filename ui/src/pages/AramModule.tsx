import type { AramModuleProps } from "./pageProps";

export function AramModule(_props: AramModuleProps) {
  return <section className="page aram-module" />;
}
