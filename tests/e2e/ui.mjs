// Page helpers for the end-to-end tests of the screens: finding, typing,
// clicking, waiting for texts, and saving screenshots of what a person sees.
import fs from 'node:fs';
import path from 'node:path';
import { By, Key, until } from 'selenium-webdriver';

export { Key };
import { repoRoot } from './harness.mjs';

export const screenshotDir = process.env.PENNAROY_SCREENSHOT_DIR ?? path.join(repoRoot, 'build', 'e2e-screenshots');

const waitMs = 15000;

export function ui(driver) {
  const css = (selector) => driver.wait(until.elementLocated(By.css(selector)), waitMs, `no element ${selector}`);

  const page = {
    driver,
    css,

    all: (selector) => driver.findElements(By.css(selector)),

    async text(selector) {
      return (await css(selector)).getText();
    },

    // Replaces a field's text the way a person does: select all, delete, type.
    async fill(selector, text) {
      const field = await css(selector);
      await field.click();
      await field.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      if (text !== '') await field.sendKeys(text);
    },

    async value(selector) {
      return (await css(selector)).getAttribute('value');
    },

    async click(selector) {
      await (await css(selector)).click();
    },

    async choose(selector, value) {
      await (await css(`${selector} option[value="${value}"]`)).click();
    },

    // Clicks the button whose visible text is exactly `label`.
    async press(label) {
      const button = await driver.wait(
        until.elementLocated(By.xpath(`//button[normalize-space(.)=${xpathText(label)}]`)),
        waitMs,
        `no button "${label}"`,
      );
      await button.click();
    },

    async button(label) {
      return driver.findElement(By.xpath(`//button[normalize-space(.)=${xpathText(label)}]`));
    },

    // Waits until an element matching `selector` reads exactly `text`.
    async waitText(selector, text) {
      let last = '';
      try {
        await driver.wait(async () => {
          let found;
          try {
            found = await driver.findElements(By.css(selector));
            for (const element of found) {
              last = await element.getText();
              if (last.trim() === text) return true;
            }
          } catch (e) {
            if (e.name !== 'StaleElementReferenceError') throw e;
          }
          return false; // not there yet, or redrawn while being read
        }, waitMs);
      } catch (e) {
        throw new Error(`"${selector}" never read "${text}" (last: "${last}"): ${e.name} ${e.message}`);
      }
    },

    // Counted inside the page: an element removed while WebDriver looks it up cannot go stale here.
    async waitGone(selector) {
      const count = () => driver.executeScript('return document.querySelectorAll(arguments[0]).length', selector);
      await driver.wait(async () => (await count()) === 0, waitMs, `${selector} stayed`);
    },

    async pressKey(key) {
      await driver.actions().sendKeys(key).perform();
    },

    async heading() {
      return (await css('h1')).getText();
    },

    async shot(name) {
      return capture(driver, name, 'window.scrollTo(0, 0)');
    },

    // A picture of the window as it is scrolled now.
    async shotHere(name) {
      return capture(driver, name, 'void 0');
    },

    // A picture of the lower part of a page taller than the window.
    async shotBottom(name) {
      const file = await capture(driver, name, 'window.scrollTo(0, document.documentElement.scrollHeight)');
      await driver.executeScript('window.scrollTo(0, 0)');
      return file;
    },
  };
  return page;
}

// The web view paints asynchronously: let typing and scrolling reach the
// screen (two animation frames and a short pause) before taking the picture.
async function capture(driver, name, scroll) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  await driver.executeScript(scroll);
  await driver.executeAsyncScript(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 250)));',
  );
  const file = path.join(screenshotDir, `${name}.png`);
  fs.writeFileSync(file, await takeScreenshot(driver));
  return file;
}

// WebKitWebDriver hands a screenshot over only after the view's next drawing
// update. Drawn by the processor, a page where nothing changes (focus on a
// heading: no caret blinks, nothing moves) draws none, and the picture never
// came back. So while it is taken, one pixel in the top left corner, all but
// transparent, is drawn afresh every frame; it is gone once the picture is in.
const redrawWhileShot = `
  const mark = document.createElement('div');
  mark.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
  document.documentElement.appendChild(mark);
  window.__e2eRedrawMark = mark;
  let odd = false;
  const tick = () => {
    if (!mark.isConnected) return;
    odd = !odd;
    mark.style.backgroundColor = odd ? 'rgba(128,128,128,0.01)' : 'rgba(128,128,128,0.02)';
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

/** The view's picture as PNG bytes, as WebDriver takes it. */
export async function takeScreenshot(driver) {
  await driver.executeScript(redrawWhileShot);
  try {
    return Buffer.from(await driver.takeScreenshot(), 'base64');
  } finally {
    await driver.executeScript('window.__e2eRedrawMark?.remove(); delete window.__e2eRedrawMark;');
  }
}

function xpathText(text) {
  if (!text.includes("'")) return `'${text}'`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}

/**
 * A screenshot named `name` at the window's size, then one named `small-<name>`
 * at the smallest window, 1100 x 720; with `restore`, the window goes back to
 * 1280 x 820 afterwards, else it stays small.
 */
export async function shotThenSmall(app, page, name, restore = true) {
  await page.shot(name);
  await app.resize(1100, 720);
  await page.shot(`small-${name}`);
  if (restore) await app.resize(1280, 820);
}
