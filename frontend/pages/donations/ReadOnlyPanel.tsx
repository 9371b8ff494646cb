// The panel a role without the right to edit sees in place of an entry form.
import type { Language } from "../../ground/types";
import { PanelHeader } from "../../kit";
import { readOnlyLabels } from "./labels";

export function ReadOnlyPanel({ language, note }: { language: Language; note: string }) {
  const labels = readOnlyLabels[language];
  return (
    <section className="panel form-panel">
      <PanelHeader eyebrow={labels.readOnly} title={labels.viewerAccess} />
      <p className="muted-note">{note}</p>
    </section>
  );
}
