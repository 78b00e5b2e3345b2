// The page of route "search": a Name#Tag box, the recent searches and the career of the
// searched player. Every other page's request to open a player's career lands here.
import { ArrowLeft, Search } from "lucide-react";
import { useCallback, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { CareerView } from "../career/CareerView";
import { pushSearchHistory, readSearchHistory } from "../services/searchHistory";
import type { SearchCareerProps } from "./pageProps";
import "../career/career.css";

export function SearchCareerPage({ status, initialName, initialGameId, onBackToMatchDetail, onOpenCareer }: SearchCareerProps) {
  const { t } = useTranslation();
  const [box, setBox] = useState(initialName ?? "");
  const [submitted, setSubmitted] = useState((initialName ?? "").trim());
  const [resolved, setResolved] = useState((initialName ?? "").trim());
  const [history, setHistory] = useState<string[]>(() => readSearchHistory());
  // The first view alone gets `initialGameId`.
  const [firstName] = useState(submitted);
  // The frame mounts the page afresh for each request; a name handed in later still counts
  // (taken during render, so no frame shows the previous player).
  const [shownInitial, setShownInitial] = useState(initialName);
  if (shownInitial !== initialName) {
    setShownInitial(initialName);
    const name = (initialName ?? "").trim();
    if (name) {
      setBox(initialName ?? "");
      setSubmitted(name);
      setResolved(name);
    }
  }

  const submit = (value: string) => {
    const name = value.trim();
    // The player already shown, as typed or as resolved, is not searched again.
    if (!name || name === submitted || name === resolved) return;
    setSubmitted(name);
    setResolved(name);
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    submit(box);
  };

  const onResolved = useCallback((displayName: string) => {
    if (!displayName) return;
    setHistory(pushSearchHistory(displayName));
    setBox(displayName);
    setResolved(displayName);
  }, []);

  const openFromDetail = useCallback(
    (name: string, gameId: number) => onOpenCareer(name, { route: "search", name: resolved || submitted, gameId }),
    [onOpenCareer, resolved, submitted],
  );

  return (
    <section className="page career-page search-career-page">
      <header className="page-header-row">
        <div>
          <h1 className="page-title">{t("search.title")}</h1>
          <p className="page-desc">{t("search.desc")}</p>
        </div>
        <div className="search-header-actions">
          {onBackToMatchDetail && (
            <button type="button" className="search-back-detail" onClick={onBackToMatchDetail}>
              <ArrowLeft size={14} aria-hidden="true" />
              {t("search.backToDetail")}
            </button>
          )}
          {!status.connected && <span className="career-offline-badge">{t("career.offlineCache")}</span>}
        </div>
      </header>
      <form className="search-career-form" onSubmit={onSubmit}>
        <Search size={15} aria-hidden="true" />
        <input
          value={box}
          placeholder={t("search.placeholder")}
          aria-label={t("search.placeholder")}
          onChange={(event) => setBox(event.target.value)}
        />
        <button type="submit">{t("search.submit")}</button>
      </form>
      {history.length > 0 && (
        <div className="search-history">
          <span>{t("search.recent")}</span>
          {history.map((entry) => (
            <button
              key={entry}
              type="button"
              onClick={() => {
                setBox(entry);
                submit(entry);
              }}
            >
              {entry}
            </button>
          ))}
        </div>
      )}
      {submitted ? (
        <CareerView
          key={submitted}
          name={submitted}
          initialGameId={submitted === firstName ? initialGameId : undefined}
          initialPageSize={10}
          onResolved={onResolved}
          onOpenCareer={openFromDetail}
        />
      ) : (
        <div className="career-search-empty">{t("search.emptyPrompt")}</div>
      )}
    </section>
  );
}
