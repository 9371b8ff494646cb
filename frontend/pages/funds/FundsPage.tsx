// The funds: a table whose destination select saves at once, archive and
// reactivate after a prompt, and the form that creates or edits a fund.
import type { FundForm } from "../../ground/constants";
import type { Fund, Language } from "../../ground/types";
import {
  DataTable,
  ErrorLine,
  Field,
  PanelHeader,
  SaveButtons,
  Select,
  SelectField,
  formSubmit,
  type DataColumn,
} from "../../kit";
import { statusText } from "../../kit/catalog";
import { fundsLabels } from "./labels";
import { CatalogRowActions } from "../../kit/CatalogRowActions";

export interface FundsPageProps {
  language: Language;
  canEdit: boolean;
  fundError: string;
  funds: readonly Fund[];
  newFund: FundForm;
  editingFundId: number | null;
  onFundChange: (form: FundForm) => void;
  onUpdateFundScope: (fund: Fund, scope: string) => void;
  onStartEdit: (fund: Fund) => void;
  onCancelEdit: () => void;
  onArchiveToggle: (fund: Fund) => void;
  onSubmit: () => void;
}

export function scopeOptions(language: Language) {
  const labels = fundsLabels[language];
  return [
    { value: "local", label: labels.localFund },
    { value: "conference", label: labels.conferenceFund },
    { value: "custom", label: labels.customFund },
  ];
}

export function FundsPage(props: FundsPageProps) {
  const { language, canEdit, funds, newFund } = props;
  const labels = fundsLabels[language];
  const scopes = scopeOptions(language);
  const editing = props.editingFundId !== null;

  const columns: DataColumn<Fund>[] = [
    { header: labels.name, cell: (fund) => fund.name },
    { header: labels.description, cell: (fund) => fund.description },
    { header: labels.type, cell: (fund) => (fund.isDefault ? labels.defaultType : labels.customType) },
    {
      header: labels.destination,
      cell: (fund) => (
        <Select
          className="fund-scope-select"
          aria-label={`${labels.destination}: ${fund.name}`}
          value={fund.fundScope || "local"}
          disabled={!canEdit}
          onChange={(scope) => props.onUpdateFundScope(fund, scope)}
        >
          {scopes.map((scope) => (
            <option key={scope.value} value={scope.value}>
              {scope.label}
            </option>
          ))}
        </Select>
      ),
    },
    { header: labels.status, cell: (fund) => statusText(fund.status, language, labels) },
    {
      header: labels.actions,
      cell: (fund) => (
        <CatalogRowActions
          status={fund.status}
          canEdit={canEdit}
          labels={labels}
          onEdit={() => props.onStartEdit(fund)}
          onArchiveToggle={() => props.onArchiveToggle(fund)}
        />
      ),
    },
  ];

  const submit = formSubmit(props.onSubmit);
  const change = (field: keyof FundForm) => (value: string) => props.onFundChange({ ...newFund, [field]: value });

  return (
    <div className="content-grid donations-layout">
      <section className="panel page-panel">
        <PanelHeader eyebrow={labels.givingCategories} title={labels.funds} />
        {funds.length === 0 && <p className="muted-note">{labels.emptyStateHelp}</p>}
        <div className="funds-table-wrap">
          <DataTable
            columns={columns}
            rows={funds}
            rowKey={(fund, index) => fund.id ?? `row-${index}`}
            emptyMessage={labels.noFundsSavedYet}
            tableClassName="funds-destination-table"
          />
        </div>
      </section>
      <section className="panel form-panel">
        <PanelHeader eyebrow={labels.catalog} title={editing ? labels.editFund : labels.newFund} />
        <form className="stacked-form" onSubmit={submit} noValidate>
          <Field
            label={labels.nameRequired}
            name="fundName"
            value={newFund.name}
            onChange={change("name")}
            required
            errorId={props.fundError ? "fund-error" : undefined}
          />
          <Field label={labels.description} name="fundDescription" value={newFund.description} onChange={change("description")} />
          <SelectField
            label={labels.destination}
            name="fundScope"
            value={newFund.fundScope}
            onChange={change("fundScope")}
            options={scopes}
          />
          <ErrorLine id="fund-error" text={props.fundError} />
          <SaveButtons
            saveLabel={editing ? labels.saveChanges : labels.saveFund}
            editing={editing}
            cancelLabel={labels.cancelEdit}
            onCancel={props.onCancelEdit}
            disabled={!canEdit}
          />
        </form>
      </section>
    </div>
  );
}
