// The front end's unit tests replay answers recorded from the real core
// (frontend/testing/record-core.mjs). Recording them again must give the same
// answers, made-up tokens and keys aside; when the core's texts or records
// change, this fails until they are recorded again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { answersPath, frontendDir, normalise, recordFile, scenarioFiles } from '../../frontend/testing/record-core.mjs';
import { headlessBinary } from './prepared.mjs';

test('the recorded core answers of the unit tests are current', async () => {
  const files = scenarioFiles();
  assert.ok(files.length > 0, 'scenario files are found');
  for (const file of files) {
    const recorded = await recordFile(headlessBinary, file);
    const kept = JSON.parse(fs.readFileSync(answersPath(file), 'utf8'));
    assert.deepEqual(
      normalise(recorded),
      normalise(kept),
      `${path.relative(frontendDir, answersPath(file))} is stale: run "node frontend/testing/record-core.mjs" and look at the change`,
    );
  }
});
