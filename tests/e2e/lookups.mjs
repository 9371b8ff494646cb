// Element look-ups that outlast a transient WebKitWebDriver failure.
//
// While the page redraws, WebKitWebDriver sometimes answers a look-up with
// "Could not parse element info" instead of the element or "no such
// element" (seen once in a whole run under load). It is the same kind of
// event as a stale element: the element was being replaced as it was read.
// So every look-up (driver.findElement(s), element.findElement(s)) asks again
// a few times, and a wait whose condition meets it counts it as "not yet";
// the step around them is never repeated, and any other error still fails
// the test at once. A click WebKitWebDriver refuses is asked again (below).
// Importing this module installs both (harness.mjs does).
import { WebDriver, WebElement, WebElementPromise } from 'selenium-webdriver';

const transientText = 'Could not parse element info';
const lookupAttempts = 5;

export function isTransientLookupError(e) {
  return String(e?.message ?? '').includes(transientText);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function retried(lookup) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await lookup();
    } catch (e) {
      if (!isTransientLookupError(e) || attempt === lookupAttempts) throw e;
      await sleep(50 * attempt);
    }
  }
}

if (!WebDriver.prototype.findElement.retriesTransientErrors) {
  for (const proto of [WebDriver.prototype, WebElement.prototype]) {
    const findElement = proto.findElement;
    const findElements = proto.findElements;
    proto.findElements = function (locator) {
      return retried(() => findElements.call(this, locator));
    };
    // Still a WebElementPromise, so `findElement(x).click()` keeps working.
    proto.findElement = function (locator) {
      const driver = this instanceof WebElement ? this.getDriver() : this;
      return new WebElementPromise(driver, retried(() => findElement.call(this, locator)));
    };
    proto.findElement.retriesTransientErrors = true;
  }

  const wait = WebDriver.prototype.wait;
  WebDriver.prototype.wait = function (condition, ...rest) {
    if (typeof condition !== 'function') return wait.call(this, condition, ...rest);
    return wait.call(
      this,
      async (driver) => {
        try {
          return await condition(driver);
        } catch (e) {
          if (isTransientLookupError(e)) return false;
          throw e;
        }
      },
      ...rest,
    );
  };
}

// A click that WebKitWebDriver refuses while the web process is busy redrawing
// after an answer: "element not interactable", or an "unknown error" with no
// message (each seen about once in a dozen runs of the money-out file, with
// or without other load; the page showed no sign of the click either time).
// The same click is asked again, a few times; were a refused click to have
// landed after all, the second would show in the test's own checks (a
// second row, a second save), never pass unseen.
const clickAttempts = 4;

export function isRefusedClick(e) {
  if (e?.name === 'ElementNotInteractableError') return true;
  return e?.name === 'WebDriverError' && String(e?.message ?? '') === '';
}

if (!WebElement.prototype.click.retriesRefusedClicks) {
  const click = WebElement.prototype.click;
  WebElement.prototype.click = async function () {
    for (let attempt = 1; ; attempt += 1) {
      try {
        return await click.call(this);
      } catch (e) {
        if (!isRefusedClick(e) || attempt === clickAttempts) throw e;
        await sleep(100 * attempt);
      }
    }
  };
  WebElement.prototype.click.retriesRefusedClicks = true;
}
