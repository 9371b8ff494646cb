import { useState } from "react";
import { ModalDialog } from "../../kit";
import type { Language } from "../../ground/types";
import { recoveryKeyDialogLabels } from "./labels";

export interface RecoveryKeyDialogProps {
  language: Language;
  title: string;
  message: string;
  recoveryKey: string;
  onClose: () => void;
}

async function writeToClipboard(text: string): Promise<void> {
  const clipboard = globalThis.navigator?.clipboard;
  if (!clipboard || typeof clipboard.writeText !== "function") throw new Error("clipboard unavailable");
  await clipboard.writeText(text);
}

// Shown once for a new key. Only its "saved" button closes it: no close on the
// backdrop and none on Escape.
export function RecoveryKeyDialog({ language, title, message, recoveryKey, onClose }: RecoveryKeyDialogProps) {
  const labels = recoveryKeyDialogLabels[language];
  const [copied, setCopied] = useState(false);

  const copy = async () => {
    try {
      await writeToClipboard(recoveryKey);
      setCopied(true);
    } catch {
      setCopied(false);
    }
  };

  return (
    <ModalDialog label={title} className="recovery-key-modal">
      <header className="modal-header">
        <p className="eyebrow">Pennaroy</p>
        <h2>{title}</h2>
        <p className="muted-note">{message}</p>
      </header>
      <div className="recovery-key-display">{recoveryKey}</div>
      <p className="error-message">{labels.warning}</p>
      <div className="modal-actions">
        <button type="button" className="ghost" onClick={copy}>
          {copied ? labels.copied : labels.copy}
        </button>
        <button type="button" className="primary" onClick={onClose}>
          {labels.saved}
        </button>
      </div>
    </ModalDialog>
  );
}
