import type { SearchCareerProps } from "./pageProps";

export function SearchCareerPage(_props: SearchCareerProps) {
  return <section className="page career-page search-career-page" />;
}
