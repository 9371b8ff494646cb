// The accounts: where the church's money is held, with the opening balance
// set once at creation, archive and reactivate after a prompt, and the form.
import type { AccountForm } from "../../ground/constants";
import { formatMoney } from "../../ground/money";
import type { Account, Language } from "../../ground/types";
import {
  DataTable,
  ErrorLine,
  Field,
  MoneyInput,
  PanelHeader,
  SaveButtons,
  SelectField,
  formSubmit,
  type DataColumn,
} from "../../kit";
import { statusText } from "../../kit/catalog";
import { accountsLabels } from "../funds/labels";
import { CatalogRowActions } from "../../kit/CatalogRowActions";

export interface AccountsPageProps {
  language: Language;
  canEdit: boolean;
  accountError: string;
  accounts: readonly Account[];
  newAccount: AccountForm;
  editingAccountId: number | null;
  onAccountChange: (form: AccountForm) => void;
  onStartEdit: (account: Account) => void;
  onCancelEdit: () => void;
  onArchiveToggle: (account: Account) => void;
  onSubmit: () => void;
}

const accountTypes = ["Checking", "Savings", "Cash", "External", "Other"] as const;
type AccountTypeKey = "checking" | "savings" | "cash" | "external" | "other";
const typeKey = (type: string) => type.toLowerCase() as AccountTypeKey;

/** The type as shown: the five known types translated in Spanish, anything else as stored. */
export function accountTypeText(type: string, language: Language): string {
  if (language !== "Spanish" || !(accountTypes as readonly string[]).includes(type)) return type;
  return accountsLabels.Spanish[typeKey(type)];
}

export function AccountsPage(props: AccountsPageProps) {
  const { language, canEdit, accounts, newAccount } = props;
  const labels = accountsLabels[language];
  const editing = props.editingAccountId !== null;

  const columns: DataColumn<Account>[] = [
    { header: labels.name, cell: (account) => account.name },
    { header: labels.type, cell: (account) => accountTypeText(account.accountType, language) },
    { header: labels.openingBalance, cell: (account) => formatMoney(account.openingBalanceCents) },
    { header: labels.status, cell: (account) => statusText(account.status, language, labels) },
    { header: labels.description, cell: (account) => account.description },
    {
      header: labels.actions,
      cell: (account) => (
        <CatalogRowActions
          status={account.status}
          canEdit={canEdit}
          labels={labels}
          onEdit={() => props.onStartEdit(account)}
          onArchiveToggle={() => props.onArchiveToggle(account)}
        />
      ),
    },
  ];

  const submit = formSubmit(props.onSubmit);
  const change = (field: keyof AccountForm) => (value: string) =>
    props.onAccountChange({ ...newAccount, [field]: value });

  return (
    <div className="content-grid donations-layout">
      <section className="panel page-panel">
        <PanelHeader eyebrow={labels.moneyLocations} title={labels.accounts} />
        {accounts.length === 0 && <p className="muted-note">{labels.emptyStateHelp}</p>}
        <DataTable
          columns={columns}
          rows={accounts}
          rowKey={(account, index) => account.id ?? `row-${index}`}
          emptyMessage={labels.noAccountsSavedYet}
        />
      </section>
      <section className="panel form-panel">
        <PanelHeader eyebrow={labels.catalog} title={editing ? labels.editAccount : labels.newAccount} />
        <form className="stacked-form" onSubmit={submit} noValidate>
          <Field
            label={labels.nameRequired}
            name="accountName"
            value={newAccount.name}
            onChange={change("name")}
            required
            errorId={props.accountError ? "account-error" : undefined}
          />
          <SelectField
            label={labels.type}
            name="accountType"
            value={newAccount.accountType}
            onChange={change("accountType")}
            options={accountTypes.map((type) => ({ value: type, label: labels[typeKey(type)] }))}
          />
          <MoneyInput
            label={labels.openingBalance}
            name="openingBalance"
            placeholder="$0.00"
            value={newAccount.openingBalance}
            onChange={change("openingBalance")}
            disabled={editing}
          />
          <Field label={labels.description} name="accountDescription" value={newAccount.description} onChange={change("description")} />
          <ErrorLine id="account-error" text={props.accountError} />
          <SaveButtons
            saveLabel={editing ? labels.saveChanges : labels.saveAccount}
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
