// The year, month and report-language fields that both tabs of the Reports page show.
import type { Language } from "../../ground/types";
import { Field, SelectField, languageOf } from "../../kit";
import type { SelectedMonth } from "../../state";
import { reportsLabels } from "./labels";

const monthOptions = Array.from({ length: 12 }, (_, index) => ({ value: String(index + 1), label: String(index + 1) }));

/** The typed year as a number; a text that is no number counts as 0 (no month of it exists). */
function yearOf(text: string): number {
  const year = Number(text);
  return Number.isFinite(year) ? year : 0;
}

export interface MonthToolbarProps {
  language: Language;
  selectedMonth: SelectedMonth;
  reportLanguage: Language;
  onSelectedMonthChange: (month: SelectedMonth) => void;
  onReportLanguageChange: (language: Language) => void;
}

export function MonthToolbar(props: MonthToolbarProps) {
  const labels = reportsLabels[props.language];
  const month = props.selectedMonth;
  return (
    <div className="toolbar three-columns no-print">
      <Field
        label={labels.year}
        name="reportYear"
        inputMode="numeric"
        value={String(month.year)}
        onChange={(text) => props.onSelectedMonthChange({ ...month, year: yearOf(text) })}
      />
      <SelectField
        label={labels.month}
        name="reportMonth"
        value={String(month.month)}
        options={monthOptions}
        onChange={(value) => props.onSelectedMonthChange({ ...month, month: Number(value) })}
      />
      <SelectField
        label={labels.reportLanguage}
        name="reportLanguage"
        value={props.reportLanguage}
        options={[
          { value: "Spanish", label: labels.spanish },
          { value: "English", label: labels.english },
        ]}
        onChange={(value) => props.onReportLanguageChange(languageOf(value))}
      />
    </div>
  );
}
