// Page model of the Backup page: the storage panel, the password field, the
// four actions and their message lines, and the confirmation prompt before a
// restore.
import fs from 'node:fs';
import path from 'node:path';
import { answerPrompt as answerWindowPrompt } from '../harness.mjs';

export function backupPage(page) {
  return {
    waitShown: (heading) => page.waitText('.backup-page h2', heading),
    // The storage panel's rows, each [label, path].
    paths: () =>
      page.driver.executeScript(
        'return [...document.querySelectorAll(".path-list div")].map((row) => [...row.children].map((c) => c.textContent))',
      ),
    refresh: (label) => page.press(label),
    typePassword: (text) => page.fill('[name=backupPassword]', text),
    password: () => page.value('[name=backupPassword]'),
    press: (label) => page.press(label),
    waitMessage: (text) => page.waitText('.backup-page .success-message', text),
    waitError: (text) => page.waitText('.backup-page .form-panel .error-message', text),
    message: () => page.text('.backup-page .success-message'),
    // Answers the restore's confirmation prompt (OK or Cancel) and answers its text.
    async answerPrompt(accept) {
      return (await answerWindowPrompt(page.driver, accept)).message;
    },
  };
}

// The scripted answers of the window's native file dialogs, in order: a path
// chosen, or null for a cancelled dialog. Replaces what is left unused.
export function answerDialogs(app, answers) {
  fs.writeFileSync(
    path.join(app.tmp, 'dialog-answers.txt'),
    answers.map((answer) => (answer === null ? '<cancel>' : answer)).join('\n') + '\n',
  );
}
