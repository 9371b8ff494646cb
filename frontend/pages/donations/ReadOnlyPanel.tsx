// The panel a role without the right to edit sees in place of an entry form.
import type { Language } from "../../frame/types";
import { readOnlyLabels } from "./labels";

export function ReadOnlyPanel({ language, note }: { language: Language; note: string }) {
  const labels = readOnlyLabels[language];
  return (
    <section className="panel form-panel">
      <div className="panel-header">
        <div>
          <p className="eyebrow">{labels.readOnly}</p>
          <h2>{labels.viewerAccess}</h2>
        </div>
      </div>
      <p className="muted-note">{note}</p>
    </section>
  );
}
