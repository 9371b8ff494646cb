// The Audit Log page in the real window: the entries on request, the hidden
// journal's check for an Admin only, and the CSV export through the save
// dialog's scripted stand-in, read back from disk; in English and Spanish,
// at 1280 x 820 and 1100 x 720.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startPrepared } from './prepared.mjs';
import { signInPage, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { auditLogPage, shotsAtBothSizes, signInAs } from './models/admin.mjs';
import { waitFile } from './models/statements.mjs';

// The table's line before the first load.
const notLoaded = {
  English: 'Audit entries are not loaded yet. Click “Refresh audit” to load them.',
  Spanish: 'Las entradas de auditoría todavía no están cargadas. Haz clic en “Actualizar auditoría” para cargarlas.',
};

describe('the Audit Log page', () => {
  test('English: refresh, verify the journal, export the CSV; a Viewer sees no check', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-audit-csv-'));
    const csvPath = path.join(dir, 'audit.csv');
    const app = await startPrepared('englishChurch', { dialogAnswers: [csvPath] });
    try {
      const page = ui(app.driver);
      const top = frame(page);
      const audit = auditLogPage(page);
      await app.resize(1280, 820);
      await signInAs(page, 'sam', 'password-1', 'Dashboard');
      await top.open('Audit Log');
      await top.waitShown('Audit Log');
      // Nothing is loaded on opening: the table says so, not that the log is empty.
      assert.deepEqual(await audit.rows(), [[notLoaded.English]]);
      assert.equal(await audit.exportEnabled(), false);
      assert.deepEqual(await audit.buttons(), ['Refresh audit', 'Verify hidden journal', 'Export CSV']);

      await audit.refresh();
      await audit.waitRows(1);
      const rows = await audit.rows();
      const created = rows.find((cells) => cells[3] === 'User created: val (Viewer)');
      assert.ok(created, `a row for the new Viewer among ${JSON.stringify(rows)}`);
      assert.deepEqual(created.slice(1, 3), ['create', 'user']);
      assert.match(created[0], /^\d{2}\/\d{2}\/\d{4} \d{2}:\d{2}\s?[AP]M$/);

      await audit.verify();
      await audit.waitResult('Hidden journal is intact');
      assert.match(await audit.result(), /^Hidden journal is intact\nEntries: (\d+) · Last sequence: \1 · State sequence: \1$/);
      await shotsAtBothSizes(app, page, 'audit-log-en', false);

      // The export: the save dialog offers the dated name in the downloads folder; the core writes the file.
      assert.equal(await audit.exportEnabled(), true);
      await audit.exportCsv();
      const text = await waitFile(csvPath);
      const lines = text.split('\n');
      assert.equal(lines[0], 'Date,Action,Entity,ID,Summary,Before,After');
      assert.equal(lines.at(-1), '', 'a final line feed');
      assert.equal(lines.length, rows.length + 2);
      assert.ok(lines.some((line) => /^[^,]+,Create,User,2,User created: val \(Viewer\),\{\},\{\}$/.test(line)), text);
      assert.ok(!text.startsWith('\ufeff'));
      await audit.refresh();
      await page.driver.wait(async () => (await audit.rows())[0][3] === 'Audit log CSV exported', 15000);
      assert.deepEqual((await audit.rows())[0].slice(1, 6), ['export', 'audit log', 'Audit log CSV exported', '—', '—']);

      // A Viewer: no check, no help text, no earlier result; the log itself is there.
      await top.signOut();
      await signInPage(page).waitShown('Sign in');
      await signInAs(page, 'val', 'viewer-pass', 'Dashboard');
      await top.open('Audit Log');
      assert.deepEqual(await audit.rows(), [[notLoaded.English]], "the last user's entries went with the sign-out");
      assert.deepEqual(await audit.buttons(), ['Refresh audit', 'Export CSV']);
      assert.equal(await audit.help(), 0);
      assert.equal((await page.all('.journal-result')).length, 0);
      await audit.refresh();
      await audit.waitRows(1);
      await page.shot('audit-log-en-viewer-1280x820');
    } finally {
      await app.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test('Spanish: the entries and the exported CSV in Spanish', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-audit-csv-'));
    const csvPath = path.join(dir, 'auditoria.csv');
    const app = await startPrepared('spanishChurch', { dialogAnswers: [csvPath] });
    try {
      const page = ui(app.driver);
      const top = frame(page);
      const audit = auditLogPage(page);
      await app.resize(1280, 820);
      await signInAs(page, 'ana', 'secreto-123', 'Panel principal');
      await top.open('Auditoría');
      await top.waitShown('Auditoría');
      assert.deepEqual(await audit.rows(), [[notLoaded.Spanish]]);
      await audit.refresh();
      await audit.waitRows(1);
      const rows = await audit.rows();
      const created = rows.find((cells) => cells[3] === 'User created: val (Viewer)');
      assert.ok(created, JSON.stringify(rows));
      assert.deepEqual(created.slice(1, 3), ['crear', 'user']);
      assert.match(created[0], /^\d{2}\/\d{2}\/\d{4} \d{2}:\d{2}/);
      await audit.verify();
      await audit.waitResult('Journal oculto íntegro');
      assert.match(await audit.result(), /^Journal oculto íntegro\nEntradas: \d+ · Última secuencia: \d+ · Secuencia del estado: \d+$/);
      await shotsAtBothSizes(app, page, 'audit-log-es', false);

      await audit.exportCsv();
      const text = await waitFile(csvPath);
      assert.equal(text.split('\n')[0], 'Fecha,Acción,Entidad,ID,Resumen,Antes,Después');
      assert.ok(text.includes(',Crear,Usuario,2,Usuario creado: val (Viewer),{},{}\n'), text);
      await audit.refresh();
      await page.driver.wait(async () => (await audit.rows())[0][3] === 'Audit log CSV exported', 15000);
      assert.deepEqual((await audit.rows())[0].slice(1, 3), ['exportar', 'audit log']);
    } finally {
      await app.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
