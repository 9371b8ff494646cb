import { afterEach, describe, expect, it, vi } from 'vitest';
import { answerUnreadableText, bridgeUnavailableText, invoke, malformedAnswerText } from './invoke';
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

  // The window hands a large answer over on the page's drop (parsed by the page extension, or as
  // its text on the slower road), then replies with its key.
  const drop = () =>
    (
      globalThis as unknown as {
        __pennaroyAnswers: { give(key: string, text: string): void; giveParsed(key: string, value: unknown): void };
      }
    ).__pennaroyAnswers;

  it('takes a large answer handed over under the key its reply names, once', async () => {
    const value = { ok: { donations: [{ id: 7, donor: 'Ana Müller' }] } };
    installHandlers({
      pennaroy: {
        postMessage: async () => {
          drop().give('k1', JSON.stringify(value));
          return '{"answerIn":"k1"}';
        },
      },
    });
    await expect(invoke('login')).resolves.toEqual({ donations: [{ id: 7, donor: 'Ana Müller' }] });
    // A reply whose value came after it waits for it; an error handed over is the plain text.
    installHandlers({
      pennaroy: {
        postMessage: async () => {
          setTimeout(() => drop().give('k2', '{"error":"Invalid username or password."}'), 5);
          return '{"answerIn":"k2"}';
        },
      },
    });
    await expect(invoke('login')).rejects.toBe('Invalid username or password.');
    // A handed-over text that is not JSON is a malformed answer, not a thrown SyntaxError.
    installHandlers({
      pennaroy: {
        postMessage: async () => {
          drop().give('k3', '{"ok":');
          return '{"answerIn":"k3"}';
        },
      },
    });
    await expect(invoke('login')).rejects.toBe(malformedAnswerText);
    // Parsed already: taken as it is, an error as its plain text, and only once.
    const parsed = { ok: { donations: [{ id: 8 }] } };
    installHandlers({
      pennaroy: {
        postMessage: async () => {
          drop().giveParsed('k4', parsed);
          return '{"answerIn":"k4"}';
        },
      },
    });
    await expect(invoke('login')).resolves.toBe(parsed.ok);
    installHandlers({
      pennaroy: {
        postMessage: async () => {
          setTimeout(() => drop().giveParsed('k5', { error: 'Session expired. Please sign in again.' }), 5);
          return '{"answerIn":"k5"}';
        },
      },
    });
    await expect(invoke('login')).rejects.toBe('Session expired. Please sign in again.');
  });

  it('gives up with a plain text when the answer a reply names never comes', async () => {
    vi.useFakeTimers();
    try {
      installHandlers({ pennaroy: { postMessage: async () => '{"answerIn":"k1"}' } });
      const taking = invoke('login');
      const settled = expect(taking).rejects.toBe(answerUnreadableText);
      await vi.advanceTimersByTimeAsync(30000);
      await settled;
    } finally {
      vi.useRealTimers();
    }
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
