// The Dashboard section: the cards are worked out from the held lists and the
// topbar's year on every drawing.
import type { PageProps } from "../types";
import { DashboardPage } from "./DashboardPage";
import { summaryCards } from "./summary";

export function DashboardRoute({ app }: PageProps) {
  const { state, language } = app;
  return (
    <DashboardPage
      donations={state.donations}
      summaryCards={summaryCards(state, language)}
      onNavigate={app.frame.navigate}
      language={language}
      dateFormat={app.dateFormat}
    />
  );
}
