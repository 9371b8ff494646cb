// The one piece of jsdom the build uses (pageStyle.ts): a parsed page's
// window. jsdom ships no types of its own.
declare module 'jsdom' {
  export class JSDOM {
    constructor(html: string);
    readonly window: Window & typeof globalThis;
  }
}
