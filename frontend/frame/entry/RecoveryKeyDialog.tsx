import { useState } from "react";

export const recoveryKeyDialogLabels = {
  English: {
    warning: "We cannot show this key again. Store it somewhere safe outside this computer.",
    copy: "Copy key",
    copied: "Copied",
    saved: "I saved it",
  },
  Spanish: {
    warning: "No podemos mostrar esta clave otra vez. Guárdala en un lugar seguro fuera de esta computadora.",
    copy: "Copiar clave",
    copied: "Copiada",
    saved: "Ya la guardé",
  },
} as const;

export interface RecoveryKeyDialogProps {
  language: string;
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

export function RecoveryKeyDialog({ language, title, message, recoveryKey, onClose }: RecoveryKeyDialogProps) {
  const labels = language === "Spanish" ? recoveryKeyDialogLabels.Spanish : recoveryKeyDialogLabels.English;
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
    <div className="modal-backdrop" role="dialog" aria-modal="true" aria-label={title}>
      <section className="modal-card recovery-key-modal">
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
      </section>
    </div>
  );
}
