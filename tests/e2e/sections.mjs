// The program's own sections as the sidebar names them, in its order and in
// each language, and a sidebar read from the window taken apart into them
// and the sections of pages added since. The tests of the fixed program
// check the first part exactly and let an added page stand anywhere in the
// sidebar: who sees an added page is checked by the unit tests
// (frontend/testing/addedSections.ts), which can read its descriptor. So a
// new page needs its folder and its registry line, and no edit here.
import fs from 'node:fs';
import path from 'node:path';
import { repoRoot } from './harness.mjs';

export const fixedSections = {
  English: [
    'Dashboard', 'Donations', 'Weekly Batches', 'Monthly Close', 'Annual Close', 'Transactions', 'Internal Transfers',
    'Expenses', 'Donors', 'Funds', 'Accounts', 'Reports', 'Audit Log', 'Annual Statements', 'Backup', 'Help', 'Settings',
  ],
  Spanish: [
    'Panel principal', 'Donaciones', 'Cierre semanal', 'Cierre mensual', 'Cierre anual', 'Transacciones',
    'Movimientos internos', 'Gastos', 'Donantes', 'Fondos', 'Cuentas', 'Reportes', 'Auditoría', 'Estados anuales',
    'Copia de seguridad', 'Ayuda', 'Configuración',
  ],
};

/** How many sections the page registry registers: one `registerSection(` line each. */
export function registeredSectionCount() {
  const registry = fs.readFileSync(path.join(repoRoot, 'frontend', 'pages', 'registry.ts'), 'utf8');
  return registry.match(/^registerSection\(/gm)?.length ?? 0;
}

/** A sidebar's names split into the program's own (in the sidebar's order) and the added ones. */
export function sidebarParts(sidebar, language) {
  const fixed = fixedSections[language];
  return {
    fixed: sidebar.filter((name) => fixed.includes(name)),
    added: sidebar.filter((name) => !fixed.includes(name)),
  };
}

/**
 * Checks a sidebar: the program's sections it lists are exactly `expected`,
 * in order; the rest are added pages' sections, at most as many as were
 * added, and all of them when `everySection` (an Admin sees every section).
 */
export function checkSidebar(assert, sidebar, language, expected, { everySection = false } = {}) {
  const parts = sidebarParts(sidebar, language);
  assert.deepEqual(parts.fixed, expected, 'the program\'s own sections');
  const added = registeredSectionCount() - fixedSections[language].length;
  if (everySection) assert.equal(parts.added.length, added, `the added sections: ${parts.added.join(', ')}`);
  else assert.ok(parts.added.length <= added, `sections that are not registered: ${parts.added.join(', ')}`);
}
