import type { StartDashboardProps } from "./pageProps";

export function StartDashboardPage(_props: StartDashboardProps) {
  return <section className="page start-dashboard-page" />;
}
