// The row actions of a fund or an account: edit, and archive or reactivate by its status.
export function CatalogRowActions(props: {
  status: string;
  canEdit: boolean;
  labels: { edit: string; archive: string; reactivate: string };
  onEdit: () => void;
  onArchiveToggle: () => void;
}) {
  const { labels, canEdit } = props;
  const active = props.status === "Active";
  return (
    <div className="row-actions">
      <button type="button" className="compact-button" disabled={!canEdit} onClick={props.onEdit}>
        {labels.edit}
      </button>
      <button
        type="button"
        className={active ? "danger compact-button" : "compact-button"}
        disabled={!canEdit}
        onClick={props.onArchiveToggle}
      >
        {active ? labels.archive : labels.reactivate}
      </button>
    </div>
  );
}
