// Page model of the signed-in frame: sidebar, topbar and the page area.
export function frame(page) {
  return {
    waitShown: (title) => page.waitText('.topbar h1', title),
    title: () => page.text('.topbar h1'),
    churchName: () => page.text('.topbar .eyebrow'),
    role: () => page.text('.user-pill'),
    brandLine: () => page.text('.brand span:not(.brand-mark)'),
    async sections() {
      const items = await page.all('.sidebar .nav-item');
      return Promise.all(items.map((item) => item.getText()));
    },
    activeSection: () => page.text('.nav-item.active'),
    open: (label) => page.press(label),
    signOut: () => page.click('.topbar-actions .ghost'),
    years: () =>
      page.driver.executeScript('return [...document.querySelectorAll("[name=topbarYear] option")].map((o) => o.value)'),
    pageEyebrow: () => page.text('.page-panel .eyebrow'),
  };
}

// Geometry of what is on screen, for the layout checks.
export function layout(page) {
  const run = (script, ...args) => page.driver.executeScript(script, ...args);
  return {
    // Whether the page is taller than the window (so it scrolls).
    pageScrolls: () => run('return document.scrollingElement.scrollHeight > innerHeight'),
    scrollTop: () => run('return document.scrollingElement.scrollTop'),
    // Whether every element matching the selector lies wholly inside the window.
    allInView: (selector) =>
      run(
        `return [...document.querySelectorAll(arguments[0])].every((e) => {
           const r = e.getBoundingClientRect();
           return r.width > 0 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
         })`,
        selector,
      ),
    rect: (selector) =>
      run('const r = document.querySelector(arguments[0]).getBoundingClientRect(); return {top: r.top, bottom: r.bottom, height: r.height, left: r.left, right: r.right};', selector),
    // Whether the element's text is cut (shown with an ellipsis).
    isCut: (selector) => run('const e = document.querySelector(arguments[0]); return e.scrollWidth > e.clientWidth', selector),
    lang: () => run('return document.documentElement.lang'),
  };
}
