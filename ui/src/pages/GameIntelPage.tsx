import type { GameIntelProps } from "./pageProps";

export function GameIntelPage(_props: GameIntelProps) {
  return <section className="page game-intel-page" />;
}
