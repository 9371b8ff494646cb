// The Help section. The page is drawn afresh on every visit, so its own
// language choice starts again from the interface language.
import type { PageProps } from "../types";
import { HelpPage } from "./HelpPage";

export function HelpRoute({ app }: PageProps) {
  return <HelpPage language={app.language} userRole={app.state.user?.role ?? "Viewer"} />;
}
