import { afterEach, describe, expect, it, vi } from 'vitest';
import { answerUnreadableText, bridgeUnavailableText, invoke } from './invoke';
import { joinPath, openFile, saveFile } from './shell';

type Handler = { postMessage: (body: unknown) => Promise<unknown> };

function installHandlers(handlers: Record<string, Handler>) {
  (globalThis as unknown as { webkit: unknown }).webkit = { messageHandlers: handlers };
}

afterEach(() => {
  delete (globalThis as unknown as { webkit?: unknown }).webkit;
  vi.unstubAllGlobals();
});

describe('invoke', () => {
  it('sends {cmd, args} and resolves with the ok value', async () => {
    const sent: unknown[] = [];
    installHandlers({
      pennaroy: {
        postMessage: async (body) => {
          sent.push(body);
          return { ok: [{ id: 1 }] };
        },
      },
    });
    await expect(invoke('list_funds', { sessionToken: 't' })).resolves.toEqual([{ id: 1 }]);
    expect(sent).toEqual([{ cmd: 'list_funds', args: { sessionToken: 't' } }]);
  });

  it('resolves null and false values as they are', async () => {
    installHandlers({ pennaroy: { postMessage: async () => ({ ok: null }) } });
    await expect(invoke('logout')).resolves.toBeNull();
    installHandlers({ pennaroy: { postMessage: async () => ({ ok: false }) } });
    await expect(invoke('is_configured')).resolves.toBe(false);
  });

  it('rejects with the plain error text', async () => {
    installHandlers({
      pennaroy: { postMessage: async () => ({ error: 'Amount must be greater than zero.' }) },
    });
    await expect(invoke('create_donation', {})).rejects.toBe('Amount must be greater than zero.');
  });

  it('turns a rejected post into its message text', async () => {
    installHandlers({
      pennaroy: {
        postMessage: async () => {
          throw new Error('boom');
        },
      },
    });
    await expect(invoke('x')).rejects.toBe('boom');
  });

  it('parses an answer sent as JSON text, and refuses text that is not JSON', async () => {
    installHandlers({ pennaroy: { postMessage: async () => '{"ok":[{"id":1,"name":"Diezmo \\u00e9"}]}' } });
    await expect(invoke('list_funds')).resolves.toEqual([{ id: 1, name: 'Diezmo é' }]);
    installHandlers({ pennaroy: { postMessage: async () => '{"error":"Session expired. Please sign in again."}' } });
    await expect(invoke('list_funds')).rejects.toBe('Session expired. Please sign in again.');
    installHandlers({ pennaroy: { postMessage: async () => '{"ok":' } });
    await expect(invoke('list_funds')).rejects.toBe('Malformed answer from the Pennaroy window bridge.');
  });

  it('reads a large answer from the address the reply names, once', async () => {
    const address = 'pennaroy://app/answers/0b6e8f51-2a4c-4f0e-9a57-3f1d2c9e7a10';
    const served = new Map([[address, '{"ok":{"donations":[{"id":7,"donor":"Ana M\\u00fcller"}]}}']]);
    const fetched: unknown[] = [];
    vi.stubGlobal('fetch', async (url: string, init: unknown) => {
      fetched.push([url, init]);
      const body = served.get(url);
      served.delete(url);
      return body === undefined ? new Response('Not Found', { status: 404 }) : new Response(body);
    });
    installHandlers({ pennaroy: { postMessage: async () => JSON.stringify({ answerAt: address }) } });
    await expect(invoke('login')).resolves.toEqual({ donations: [{ id: 7, donor: 'Ana Müller' }] });
    expect(fetched).toEqual([[address, { cache: 'no-store' }]]);
    // Read already: the address serves nothing a second time.
    await expect(invoke('login')).rejects.toBe(answerUnreadableText);
  });

  it.each([
    ['an error kept for the page', async () => new Response('{"error":"Invalid username or password."}'), 'Invalid username or password.'],
    ['a failed read', async () => { throw new TypeError('Load failed'); }, answerUnreadableText],
    ['text that is not JSON', async () => new Response('{"ok":'), 'Malformed answer from the Pennaroy window bridge.'],
  ])('rejects %s with a plain text', async (_name, fetchImpl, expected) => {
    vi.stubGlobal('fetch', fetchImpl);
    installHandlers({ pennaroy: { postMessage: async () => '{"answerAt":"pennaroy://app/answers/x"}' } });
    await expect(invoke('login')).rejects.toBe(expected);
  });

  it('rejects with a plain text when no bridge exists', async () => {
    await expect(invoke('is_configured')).rejects.toBe(bridgeUnavailableText);
  });
});

describe('shell facilities', () => {
  it('travel on their own handler with their options', async () => {
    const sent: unknown[] = [];
    installHandlers({
      pennaroyShell: {
        postMessage: async (body) => {
          sent.push(body);
          return { ok: null };
        },
      },
    });
    await expect(openFile([{ name: 'Images', extensions: ['png'] }])).resolves.toBeNull();
    await saveFile({ defaultPath: '/home/u/Downloads/a.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] });
    await joinPath('/a', 'b.csv');
    expect(sent).toEqual([
      { op: 'openFile', args: { filters: [{ name: 'Images', extensions: ['png'] }] } },
      {
        op: 'saveFile',
        args: { defaultPath: '/home/u/Downloads/a.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] },
      },
      { op: 'joinPath', args: { parts: ['/a', 'b.csv'] } },
    ]);
  });
});
