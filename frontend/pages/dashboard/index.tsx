// The Dashboard section: the cards are worked out from the held lists and the
// topbar's year, once per change of those (a large church's year total runs
// over some 250,000 donations, and the root draws again on every change of
// its state).
import { useMemo } from "react";
import type { PageProps } from "../types";
import { DashboardPage } from "./DashboardPage";
import { summaryCards } from "./summary";

export function DashboardRoute({ app }: PageProps) {
  const { state, language } = app;
  const { donations, donors, expenses, selectedYear } = state;
  const cards = useMemo(
    () => summaryCards({ donations, donors, expenses, selectedYear }, language),
    [donations, donors, expenses, selectedYear, language],
  );
  return (
    <DashboardPage
      donations={donations}
      summaryCards={cards}
      onNavigate={app.frame.navigate}
      language={language}
      dateFormat={app.dateFormat}
    />
  );
}
