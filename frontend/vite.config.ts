/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';

// The style sheet is carried inside the page as its one <style> element
// instead of a linked file. Linked, it was a second request to the program's
// scheme, answered on the window's busy main thread, that the engine waits
// for before it paints anything (the loading card came some 10 ms later for
// it). The content security policy allows inline style ('unsafe-inline' in
// style-src), never inline script. The cost: the page is some 24 KB larger,
// read once at start.
function styleSheetInPage(): Plugin {
  return {
    name: 'pennaroy-style-sheet-in-page',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const bundle = ctx.bundle;
        if (!bundle) return html;
        const link = /<link rel="stylesheet"[^>]*? href="\/([^"]+\.css)"[^>]*>/g;
        return html.replace(link, (tag, file: string) => {
          const asset = bundle[file];
          if (!asset || asset.type !== 'asset') throw new Error(`the style sheet ${file} is not in the build`);
          const css = typeof asset.source === 'string' ? asset.source : new TextDecoder().decode(asset.source);
          // Text that would close the element early cannot be carried inline.
          if (/<\/style/i.test(css)) throw new Error(`the style sheet ${file} cannot be carried inside the page`);
          delete bundle[file];
          return `<style>${css}</style>`;
        });
      },
    },
  };
}

// The built page is embedded in the program and served from its private
// scheme: one HTML page with the style sheet inside it, the frame's script
// module and one script file per page (fetched when its section is first
// opened), with no inline script (the content security policy forbids it).
// The style sheet stays whole: it is small, and a page's rules must be there
// before its code draws it.
export default defineConfig({
  plugins: [react(), styleSheetInPage()],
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
  },
});
