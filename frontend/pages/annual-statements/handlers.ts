// The Annual Statements page's handlers: the filters and the generation.
import { uiLanguageOf } from "../../ground/navigation";
import type { AppStore, StatementFilters } from "../../state";
import { run } from "../../state/run";
import "./commands";
import { annualStatementsLabels } from "./labels";

export function setStatementFilters(store: AppStore, statementFilters: StatementFilters): void {
  store.patch({ statementFilters });
}

/**
 * Asks the core for the statements of the filters' year, letter language and
 * donor. An empty answer is no error for the core; the page says so in its
 * error line. A refusal keeps the statements shown.
 */
export function loadAnnualStatements(store: AppStore): Promise<boolean> {
  return run(store, {
    action: "generate-statements",
    clear: ["statementsError"],
    command: "get_annual_donor_statements",
    args: ({ statementFilters: filters, sessionToken }) => ({
      input: {
        year: filters.year,
        language: filters.language,
        donorId: filters.donorId === "" ? null : Number(filters.donorId),
      },
      sessionToken,
    }),
    error: "statementsError",
    success: (statements, started) => ({
      statements,
      statementsError:
        statements.length === 0 ? annualStatementsLabels[uiLanguageOf(started.churchProfile)].noStatements : "",
    }),
  });
}
