// The texts of the remittance form's checks and of the remittance void dialog,
// in the interface language.
import { labelTable } from "../../ground/labelTable";

export const remittanceMessages = labelTable(
  {
    selectAccount: "Select the account used for this remittance.",
    recipientRequired: "Enter the remittance recipient.",
    linesRequired: "Add at least one fund line for this remittance.",
    lineFundRequired: "Each line must have a selected fund.",
    lineAmountInvalid: "Each line must have a valid amount greater than zero.",
    voidReasonRequired: "Void reason is required.",
  },
  {
    selectAccount: "Selecciona la cuenta usada para la remesa.",
    recipientRequired: "Escribe el destinatario de la remesa.",
    linesRequired: "Agrega al menos una línea de fondo para esta remesa.",
    lineFundRequired: "Cada línea debe tener un fondo seleccionado.",
    lineAmountInvalid: "Cada línea debe tener una cantidad válida mayor que cero.",
    voidReasonRequired: "La razón de anulación es obligatoria.",
  },
);

export const remittanceVoidLabels = labelTable(
  {
    dialogLabel: "Void conference remittance",
    eyebrow: "Conference remittance",
    heading: "Void remittance",
    note: "The remittance will not be deleted. It will be marked void and preserved in the audit log.",
    date: "Date",
    account: "Account",
    total: "Total",
    reference: "Reference / check",
    includedFunds: "Included funds",
    reason: "Void reason",
    reasonPlaceholder: "Example: Remittance entered with the wrong amount or corrected check.",
    cancel: "Cancel",
    submit: "Void remittance",
  },
  {
    dialogLabel: "Anular remesa a la Conferencia",
    eyebrow: "Remesa a la Conferencia",
    heading: "Anular remesa",
    note: "La remesa no se borrará. Quedará anulada y registrada en auditoría.",
    date: "Fecha",
    account: "Cuenta",
    total: "Total",
    reference: "Referencia / cheque",
    includedFunds: "Fondos incluidos",
    reason: "Razón de anulación",
    reasonPlaceholder: "Ejemplo: Remesa registrada con cantidad incorrecta o cheque corregido.",
    cancel: "Cancelar",
    submit: "Anular remesa",
  },
);
