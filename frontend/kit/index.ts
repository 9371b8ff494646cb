// The kit the pages are built from.
export { DataTable, TableScroll, amountHeaders, hasAmountRule, rowsPerPart, type DataColumn, type DataTableProps, type RowList } from "./DataTable";
export {
  DateInput,
  ErrorLine,
  Field,
  MoneyInput,
  Select,
  SelectField,
  SuccessLine,
  TextAreaField,
  useCorrectionFocus,
  faultAttributes,
  faultyField,
  type FieldProps,
  type SelectOption,
} from "./fields";
export { ModalDialog, type ModalDialogProps } from "./ModalDialog";
export { focusArrival, focusPageHeading, useArrival } from "./arrival";
export { labelTable, langAttribute, languageOf, type LabelTable } from "../ground/labelTable";
export { BalanceNote, type BalanceNoteProps } from "./BalanceNote";
export {
  BalanceSelectField,
  DialogActions,
  MonthRowActions,
  PanelHeader,
  SaveButtons,
  ViewerPanel,
  activeNameOptions,
  formSubmit,
  type BalanceSelectFieldProps,
} from "./pageParts";
