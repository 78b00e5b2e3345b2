// The connection diagnostics under a status that carries an error: the client's pid, port and
// platform, and the error text.
import { useTranslation } from "react-i18next";
import { text } from "../shared/recordReads";
import { kMissing, platformName } from "../services/format";
import type { LcuStatus } from "../services/types";
import "./start.css";

export function Diagnostics({ status, className }: { status: LcuStatus; className: string }) {
  const { t } = useTranslation();
  if (!status.error) return null;
  return (
    <details className={className}>
      <summary>{t("start.diagnostics")}</summary>
      <dl>
        <div>
          <dt>{t("start.pid")}</dt>
          <dd>{status.pid === null || status.pid === undefined ? kMissing : String(status.pid)}</dd>
        </div>
        <div>
          <dt>{t("start.port")}</dt>
          <dd>{status.port === null || status.port === undefined ? kMissing : String(status.port)}</dd>
        </div>
        <div>
          <dt>{t("start.platform")}</dt>
          <dd>{platformName(status.platform)}</dd>
        </div>
      </dl>
      <p className="start-diagnostics-error">{text(status.error)}</p>
    </details>
  );
}
