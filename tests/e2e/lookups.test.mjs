// The look-ups' retry of a transient WebKitWebDriver error, on a driver whose
// executor answers from a script (no window needed).
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { By, Session, WebDriver, error } from 'selenium-webdriver';
import './lookups.mjs';

const parseError = () => new error.WebDriverError('Could not parse element info');
// An element as WebDriver sends it.
const wire = (id) => ({ 'element-6066-11e4-a52e-4f735466cecf': id });

// A driver whose find commands answer the queued results in turn (an Error
// is thrown); every command is counted by name.
function scriptedDriver(answers) {
  const calls = [];
  const executor = {
    execute(command) {
      calls.push(command.getName());
      const answer = answers.length > 0 ? answers.shift() : [];
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    },
  };
  const driver = new WebDriver(Promise.resolve(new Session('s', {})), executor);
  return { driver, calls };
}

describe('element look-ups', () => {
  it('ask again after a transient parse error and answer what the next look-up finds', async () => {
    const { driver, calls } = scriptedDriver([parseError(), parseError(), [wire('e1')]]);
    const found = await driver.findElements(By.css('.row'));
    assert.deepEqual(await Promise.all(found.map((e) => e.getId())), ['e1']);
    assert.equal(calls.length, 3);

    const single = scriptedDriver([parseError(), wire('e2')]);
    const element = single.driver.findElement(By.css('.row'));
    assert.equal(typeof element.click, 'function', 'still a WebElementPromise');
    assert.equal(await element.getId(), 'e2');
  });

  it('fail at once on any other error, and after a few parse errors in a row', async () => {
    const other = scriptedDriver([new error.NoSuchElementError('gone'), [wire('e1')]]);
    await assert.rejects(other.driver.findElement(By.css('.row')), error.NoSuchElementError);
    assert.equal(other.calls.length, 1);

    const stuck = scriptedDriver(Array.from({ length: 10 }, parseError));
    await assert.rejects(stuck.driver.findElements(By.css('.row')), /Could not parse element info/);
    assert.equal(stuck.calls.length, 5);
  });

  it('count a parse error met inside a wait as not yet, and nothing else', async () => {
    const { driver } = scriptedDriver([]);
    let tries = 0;
    const value = await driver.wait(async () => {
      tries += 1;
      if (tries < 3) throw parseError();
      return 'ready';
    }, 2000);
    assert.equal(value, 'ready');
    await assert.rejects(
      driver.wait(async () => {
        throw new Error('broken page');
      }, 2000),
      /broken page/,
    );
  });
});
