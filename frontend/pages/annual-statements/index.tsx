// The registered Annual Statements page: fed from the root's state; the
// exports and the print work on the statements last generated.
import { exportStatementDetailCsv, exportStatementSummaryCsv } from "../../csv";
import { printAnnualStatements } from "../../print/print";
import { languageOf } from "../../kit";
import type { PageProps } from "../types";
import { AnnualStatementsPage } from "./AnnualStatementsPage";
import { loadAnnualStatements, setStatementFilters } from "./handlers";

export function AnnualStatementsRoute({ app }: PageProps) {
  const { state, store } = app;
  const { statementFilters: filters, statements } = state;
  return (
    <AnnualStatementsPage
      language={app.language}
      dateFormat={app.dateFormat}
      churchProfile={state.churchProfile}
      donors={state.donors}
      filters={filters}
      statements={statements}
      error={state.statementsError}
      onFiltersChange={(next) => setStatementFilters(store, next)}
      onGenerate={() => void loadAnnualStatements(store)}
      onExportSummaryCsv={() => exportStatementSummaryCsv(statements, filters.year)}
      onExportDetailCsv={() =>
        exportStatementDetailCsv(statements, filters.year, app.dateFormat, languageOf(filters.language))
      }
      onPrint={() => void printAnnualStatements()}
    />
  );
}
