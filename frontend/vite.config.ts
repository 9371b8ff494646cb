/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { rulesForMarkup } from './pageStyle';

// The style sheet is carried inside the page instead of a linked file.
// Linked, it was a second request to the program's scheme, answered on the
// window's busy main thread, that the engine waits for before it paints
// anything (the loading card came some 10 ms later for it). The page's one
// <style> element holds only the rules its own markup, the loading card,
// needs; the whole sheet comes in a template, unread until the application's
// module puts it in their place (pageStyle.ts says why, main.ts does it). The
// content security policy allows inline style ('unsafe-inline' in
// style-src), never inline script. The cost: the page is some 26 KB larger,
// read once at start. main.ts finds the template by its id.
const wholeStyleSheetId = 'pennaroy-style-sheet';

function styleSheetInPage(): Plugin {
  return {
    name: 'pennaroy-style-sheet-in-page',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const bundle = ctx.bundle;
        if (!bundle) return html;
        const link = /\s*<link rel="stylesheet"[^>]*? href="\/([^"]+\.css)"[^>]*>/g;
        const files = [...html.matchAll(link)];
        if (files.length !== 1) throw new Error(`the page links ${files.length} style sheets, not one`);
        const [tag, file] = files[0];
        const asset = bundle[file];
        if (!asset || asset.type !== 'asset') throw new Error(`the style sheet ${file} is not in the build`);
        const css = typeof asset.source === 'string' ? asset.source : new TextDecoder().decode(asset.source);
        // Text that would close the element early cannot be carried inline.
        if (/<\/(style|template)/i.test(css)) throw new Error(`the style sheet ${file} cannot be carried inside the page`);
        delete bundle[file];
        const page = html.replace(tag, '');
        if (!page.includes('</head>')) throw new Error('the page has no head to carry its style sheet');
        return page.replace(
          '</head>',
          `<style>${rulesForMarkup(css, page)}</style>` +
            `<template id="${wholeStyleSheetId}"><style>${css}</style></template></head>`,
        );
      },
    },
  };
}

// The page's first script is a classic one, in place of the application's
// module script: it imports that module only once the page's own loading card
// has been painted, so the window shows the card as soon as the page is here.
// Why classic: the engine's module loader is itself script, compiled on its
// first use (some 4 ms of the page's thread), and a module script in the page
// put that before the first paint. A classic script carries no such cost; the
// module loader first runs a frame after the card is painted. A window that is
// not shown gets no animation frames, so a timer starts the application anyway.
const firstScript = (entry: string) => `(() => {
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    import(${JSON.stringify(entry)});
  };
  requestAnimationFrame(() => setTimeout(start, 0));
  setTimeout(start, 200);
})();
`;

function classicFirstScript(): Plugin {
  return {
    name: 'pennaroy-classic-first-script',
    apply: 'build',
    enforce: 'post',
    generateBundle(_, bundle) {
      const page = bundle['index.html'];
      if (!page || page.type !== 'asset') return this.error('the build has no index.html');
      const html = typeof page.source === 'string' ? page.source : new TextDecoder().decode(page.source);
      const tags = [...html.matchAll(/<script type="module" crossorigin src="\/assets\/(([^"/]+)\.js)"><\/script>/g)];
      if (tags.length !== 1) return this.error(`index.html has ${tags.length} module scripts, not one`);
      const [tag, entry, name] = tags[0];
      // Named after the module it starts, whose name carries its content's hash.
      const fileName = `assets/boot-${name.replace(/^index-/, '')}.js`;
      this.emitFile({ type: 'asset', fileName, source: firstScript(`./${entry}`) });
      // Where the module script was, and deferred as it was: fetched while the
      // page is read, run once it is parsed.
      page.source = html.replace(tag, `<script defer src="/${fileName}"></script>`);
    },
  };
}

// The built page is embedded in the program and served from its private
// scheme: one HTML page with the style sheet inside it, its first script, the
// frame's script modules and one script file per page (fetched when its
// section is first opened), with no inline script (the content security
// policy forbids it).
// The style sheet stays whole: it is small, and a page's rules must be there
// before its code draws it.
export default defineConfig({
  plugins: [react(), styleSheetInPage(), classicFirstScript()],
  base: '/',
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: false,
    assetsInlineLimit: 0,
    sourcemap: false,
    cssCodeSplit: false,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**'],
    // One test file per processor. Vitest's default leaves one processor to
    // its own process, which mostly waits, so on two processors it ran the
    // files one at a time: 95 s, against about 70 s with two workers.
    maxWorkers: '100%',
    minWorkers: 1,
  },
});
