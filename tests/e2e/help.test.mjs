// The Help page in the real window: its own language choice (reset on every
// visit), the role pill, the seven cards and the legal notice, in English
// and Spanish, at 1280 x 820 and 1100 x 720.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startPrepared } from './prepared.mjs';
import { signInPage, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { helpPage, shotsAtBothSizes, signInAs } from './models/admin.mjs';

describe('the Help page', () => {
  test('English: the guide switches to Spanish on its own, and each visit starts in English again', async () => {
    const app = await startPrepared('englishChurch');
    try {
      const page = ui(app.driver);
      const top = frame(page);
      const help = helpPage(page);
      await app.resize(1280, 820);
      await signInAs(page, 'sam', 'password-1', 'Dashboard');
      await top.open('Help');
      await help.waitTitle('How to use Pennaroy without stress');
      assert.equal(await help.rolePill(), 'Your role: Admin');
      assert.deepEqual(await help.cardTitles(), [
        'Record weekly donations',
        'Record money going out',
        'If you make a mistake',
        'Close the month',
        'Prepare donor statements',
        'Close the year and prepare annual report',
        'Protect the church records',
        'Simple rule',
        'Use at your own responsibility',
      ]);
      await shotsAtBothSizes(app, page, 'help-en');

      await help.chooseLanguage('Spanish');
      await help.waitTitle('Cómo usar Pennaroy sin estrés');
      assert.equal(await help.rolePill(), 'Tu rol: Administrador');
      assert.match(await help.legal(), /Aviso importante:/);
      // The rest of the window stays English.
      assert.equal(await top.title(), 'Help');
      await page.shot('help-en-switched-es-1280x820');

      await top.open('Dashboard');
      await top.open('Help');
      await help.waitTitle('How to use Pennaroy without stress');

      await top.signOut();
      await signInPage(page).waitShown('Sign in');
      await signInAs(page, 'val', 'viewer-pass', 'Dashboard');
      await top.open('Help');
      assert.equal(await help.rolePill(), 'Your role: Viewer');
    } finally {
      await app.stop();
    }
  });

  test('Spanish: the guide in Spanish, with the legal notice', async () => {
    const app = await startPrepared('spanishChurch');
    try {
      const page = ui(app.driver);
      const top = frame(page);
      const help = helpPage(page);
      await app.resize(1280, 820);
      await signInAs(page, 'val', 'viewer-pass', 'Panel principal');
      await top.open('Ayuda');
      await help.waitTitle('Cómo usar Pennaroy sin estrés');
      assert.equal(await help.rolePill(), 'Tu rol: Lector');
      assert.match(await help.legal(), /^AVISO LEGAL Y LIMITACIÓN DE RESPONSABILIDAD.*Uso bajo su propia responsabilidad.*Aviso importante:/is);
      await shotsAtBothSizes(app, page, 'help-es');
      await help.chooseLanguage('English');
      await help.waitTitle('How to use Pennaroy without stress');
      assert.equal(await help.rolePill(), 'Your role: Viewer');
    } finally {
      await app.stop();
    }
  });
});
