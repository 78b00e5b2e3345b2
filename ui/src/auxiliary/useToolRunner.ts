// One client tool at a time: a toast for its success or failure, the lobby password kept out
// of every failure text.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { errorText } from "../services/errorText";
import { redact } from "./auxEditor";
import { toolErrorMessage } from "./toolErrors";

export interface ToolRunner {
  /** The id of the running tool. */
  running: string | undefined;
  /** Runs one tool; `before` may stop it without a toast of its own (it made one). True when it ran. */
  run: (id: string, success: string, call: () => Promise<unknown>, before?: () => Promise<boolean>) => Promise<boolean>;
}

export function useToolRunner(connected: boolean, secrets: () => string[]): ToolRunner {
  const { t } = useTranslation();
  const [running, setRunning] = useState<string | undefined>(undefined);
  const run: ToolRunner["run"] = async (id, success, call, before) => {
    if (!connected) {
      toast.error(t("auxiliary.needClient"));
      return false;
    }
    setRunning(id);
    try {
      if (before && !(await before())) return false;
      await call();
      toast.success(success);
      return true;
    } catch (failure) {
      toast.error(redact(toolErrorMessage(errorText(failure), t), secrets()));
      return false;
    } finally {
      setRunning(undefined);
    }
  };
  return { running, run };
}
