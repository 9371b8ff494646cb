// A page context for unit tests of pages: a real store (with the given state
// changes) and the frame's operations recorded instead of run.
import type { Language } from "../ground/types";
import { canEditRole, isAdminRole } from "../ground/navigation";
import { createAppStore, type AppState } from "../state";
import { run } from "../state/run";
import type { PageContext } from "./types";
// The registered sections' own state slices are in every store made from here.
import "./registry";

export interface TestContextOptions {
  state?: Partial<AppState>;
  role?: string;
  language?: Language;
  dateFormat?: string;
}

export function testPageContext(options: TestContextOptions = {}): PageContext & { navigated: string[] } {
  const store = createAppStore();
  if (options.state) store.patch(options.state);
  const navigated: string[] = [];
  const role = options.role;
  return {
    get state() {
      return store.get();
    },
    store,
    language: options.language ?? "English",
    dateFormat: options.dateFormat ?? "Auto",
    role,
    canEdit: canEditRole(role),
    isAdmin: isAdminRole(role),
    run: (step) => run(store, step),
    frame: {
      isDateInClosedMonth: () => false,
      openMonthlyCloseFor: (date) => navigated.push(`Monthly Close:${date}`),
      refreshMonthlyCloseStatuses: async () => {},
      loadStorageLocations: async () => {},
      navigate: (section) => navigated.push(section),
    },
    navigated,
  };
}
