// The frame's label tables: shared labels and role names by language (a
// section's name is in its descriptor, pages/<page>/section.ts).

import { labelTable } from "./labelTable";
import type { Language } from "./types";

export const sharedLabels = labelTable(
  {
    localSqlitePrototype: "Offline SQLite Ledger",
    year: "Year",
    signOut: "Sign out",
    admin: "Admin",
    treasurer: "Treasurer",
    viewer: "Viewer",
    newDonation: "New Donation",
    newDonor: "New Donor",
    newExpense: "New Expense",
    annualStatement: "Annual Statement",
    annualDonations: "Annual Donations",
    calendarYear: "Calendar year",
    recordedDonors: "Recorded Donors",
    activeDirectoryEntries: "Active directory entries",
    donationRecords: "Donation Records",
    postedIncome: "Posted income",
    expenseRecords: "Expense Records",
    postedExpenses: "Posted expenses",
    transactions: "Transactions",
    recentDonations: "Recent donations",
    viewAll: "View all",
    date: "Date",
    donor: "Donor",
    fund: "Fund",
    amount: "Amount",
    noDonationsRecordedYet: "No donations recorded yet.",
    annualStatements: "Annual Statements",
    donationLetter: "Donation letter",
    donationLetterDescription:
      "Generate a calendar-year donor statement in English or Spanish, edit the letter, then export it as PDF.",
    previewStatement: "Preview statement",
    dearDonorTemplate: "Dear {{donorName}},",
    donationLetterTemplate:
      "Thank you for your generous contributions to {{churchName}} during {{calendarYear}}.",
  },
  {
    localSqlitePrototype: "Libro local con SQLite",
    year: "Año",
    signOut: "Cerrar sesión",
    admin: "Administrador",
    treasurer: "Tesorero",
    viewer: "Solo lectura",
    newDonation: "Nueva donación",
    newDonor: "Nuevo donante",
    newExpense: "Nuevo gasto",
    annualStatement: "Estado anual",
    annualDonations: "Donaciones anuales",
    calendarYear: "Año calendario",
    recordedDonors: "Donantes registrados",
    activeDirectoryEntries: "Registros activos",
    donationRecords: "Registros de donaciones",
    postedIncome: "Ingresos registrados",
    expenseRecords: "Registros de gastos",
    postedExpenses: "Gastos registrados",
    transactions: "Transacciones",
    recentDonations: "Donaciones recientes",
    viewAll: "Ver todo",
    date: "Fecha",
    donor: "Donante",
    fund: "Fondo",
    amount: "Cantidad",
    noDonationsRecordedYet: "Todavía no hay donaciones registradas.",
    annualStatements: "Estados anuales",
    donationLetter: "Carta de donaciones",
    donationLetterDescription:
      "Genera un estado anual de donaciones en inglés o español, revisa la carta y luego expórtala como PDF.",
    previewStatement: "Ver estado anual",
    dearDonorTemplate: "Estimado/a {{donorName}},",
    donationLetterTemplate:
      "Gracias por sus generosas contribuciones a {{churchName}} durante {{calendarYear}}.",
  },
);

export type SharedLabelKey = keyof (typeof sharedLabels)["English"];

export const comingNextLabels = labelTable(
  {
    eyebrow: "Coming next",
    text: "This section is reserved in the navigation and will be built after the local data foundation is complete.",
  },
  {
    eyebrow: "Próximamente",
    text: "Esta sección está reservada en la navegación y se construirá después de completar la base local de datos.",
  },
);

function own<T>(table: Readonly<Record<string, T>>, key: string): T | undefined {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

/** The shared label of a key, from the English table when the language lacks it. */
export function sharedLabel(language: Language, key: SharedLabelKey): string {
  return own<string>(sharedLabels[language], key) ?? sharedLabels.English[key];
}

/** In Spanish the three known roles are translated; any other role text shows as it is. */
export function roleLabel(role: string, language: Language): string {
  if (language === "Spanish") {
    if (role === "Admin") return sharedLabel("Spanish", "admin");
    if (role === "Treasurer") return sharedLabel("Spanish", "treasurer");
    if (role === "Viewer") return sharedLabel("Spanish", "viewer");
  }
  return role;
}
