// Element look-ups that outlast a transient WebKitWebDriver failure.
//
// While the page redraws, WebKitWebDriver sometimes answers a look-up with
// "Could not parse element info" instead of the element or "no such
// element" (seen once in a whole run under load). It is the same kind of
// event as a stale element: the element was being replaced as it was read.
// So every look-up (driver.findElement(s), element.findElement(s)) asks again
// a few times, and a wait whose condition meets it counts it as "not yet";
// the step around them is never repeated, and any other error still fails
// the test at once. Importing this module installs it (harness.mjs does).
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
