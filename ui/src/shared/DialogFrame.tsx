// The frame of every modal dialog: a dimmed backdrop that closes the dialog on a press on the
// backdrop itself (a press inside the dialog does not count), the element marked as a modal
// dialog with its accessible name, and its close button. Focus and keys are `useModalDialog`'s.
import { createContext, useContext, type ReactNode, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { useModalDialog } from "./useModalDialog";

const CloseContext = createContext<() => void>(() => {});

interface DialogFrameProps {
  backdropClassName: string;
  className: string;
  /** The accessible name, or the id of the element that gives it (the dialog's title). */
  name: { label: string } | { labelledBy: string };
  onClose: () => void;
  /** Where focus goes on open (else the first control). */
  initialFocus?: RefObject<HTMLElement | null>;
  children: ReactNode;
}

export function DialogFrame({ backdropClassName, className, name, onClose, initialFocus, children }: DialogFrameProps) {
  const dialogRef = useModalDialog<HTMLDivElement>(onClose, initialFocus);
  const named = "label" in name ? { "aria-label": name.label } : { "aria-labelledby": name.labelledBy };
  return (
    <div
      className={backdropClassName}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div ref={dialogRef} className={className} role="dialog" aria-modal="true" {...named}>
        <CloseContext.Provider value={onClose}>{children}</CloseContext.Provider>
      </div>
    </div>
  );
}

/** The dialog's close button (named "Close"), wherever in the frame the dialog draws it. */
export function DialogClose({ className, children }: { className: string; children: ReactNode }) {
  const { t } = useTranslation();
  const close = useContext(CloseContext);
  return (
    <button type="button" className={className} aria-label={t("common.close")} onClick={close}>
      {children}
    </button>
  );
}
