// The signed-in user's recovery key on the Settings page: a new key replaces
// the old one (the handler asks first, and the key is shown once in the dialog).
import type { Labels } from "./viewParts";

export function RecoveryKeyPart({ labels, onRotate }: { labels: Labels; onRotate: () => void }) {
  return (
    <>
      <div>
        <p className="eyebrow">{labels.security}</p>
        <h2>{labels.recoveryKey}</h2>
        <p className="muted-note">{labels.recoveryKeyHelp}</p>
      </div>
      <button type="button" className="full-width" onClick={onRotate}>
        {labels.rotateRecoveryKey}
      </button>
    </>
  );
}
