import { afterEach, describe, expect, it, vi } from 'vitest';
import { answerUnreadableText, bridgeUnavailableText, invoke, malformedAnswerText, type ReusedAnswer } from './invoke';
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

  it('builds an answer from the rows the page holds and the rows parsed now, or refuses and gives nothing', async () => {
    type Row = { id: number; amountCents?: number; name?: string };
    const reusing = () =>
      (
        globalThis as unknown as {
          __pennaroyAnswers: {
            giveParsed(key: string, value: unknown, lists?: unknown): void;
            listsOf(key: string, lists: unknown): boolean;
            giveReusing(key: string, answer: ReusedAnswer): boolean;
          };
        }
      ).__pennaroyAnswers;
    const answerUnder = async (key: string, give: () => unknown) => {
      let given: unknown;
      installHandlers({
        pennaroy: {
          postMessage: async () => {
            given = give();
            return JSON.stringify({ answerIn: key });
          },
        },
      });
      return { value: await invoke('create_donation'), given };
    };
    const signIn = {
      ok: {
        sessionToken: 't',
        donors: [{ id: 1, name: 'Ana' }, { id: 2, name: 'Bo' }] as Row[],
        donations: [{ id: 3, amountCents: 300 }, { id: 2, amountCents: 200 }, { id: 1, amountCents: 100 }] as Row[],
      },
    };
    const held = (await answerUnder('s1', () => reusing().giveParsed('s1', signIn, [['ok', 'donors'], ['ok', 'donations']]))).value as typeof signIn.ok;
    const [ana, bo] = held.donors;
    const [third, second, first] = held.donations;
    // A gift added first, the second one changed, the first one gone; the donors unchanged.
    const added = { id: 4, amountCents: 400 };
    const changed = { id: 2, amountCents: 250 };
    const saved = await answerUnder('s2', () =>
      reusing().giveReusing('s2', {
        base: 's1',
        remember: true,
        lists: [
          { path: ['ok', 0], runs: [0, 0, 2] },
          { path: ['ok', 1], runs: [-1, 0, 1, 1, 0, 1, -1, 1, 1] },
        ],
        value: { ok: [[], [added, changed]] },
      }),
    );
    expect(saved.given).toBe(true);
    const [donors, donations] = saved.value as Row[][];
    expect(donations).toEqual([added, third, changed]);
    expect(donations[1]).toBe(third);
    expect(donors[0]).toBe(ana);
    expect(donors[1]).toBe(bo);
    expect(first).toEqual({ id: 1, amountCents: 100 });
    expect(second).toEqual({ id: 2, amountCents: 200 });

    // The answer just built is the one the next reuses.
    const again = await answerUnder('s3', () =>
      reusing().giveReusing('s3', { base: 's2', remember: true, lists: [{ path: ['ok', 0], runs: [1, 0, 3] }], value: { ok: [[]] } }),
    );
    expect((again.value as Row[][])[0][2]).toBe(changed);

    // Each refusal answers false and gives nothing under its key; a refused answer is then
    // given whole by the extension, which is all that is asked of the page.
    const refusals: { name: string; answer: ReusedAnswer; setUp?: () => void }[] = [
      { name: 'another base', answer: { base: 's1', remember: true, lists: [{ path: ['ok', 0], runs: [0, 0, 1] }], value: { ok: [[]] } } },
      { name: 'past the held list', answer: { base: 's3', remember: true, lists: [{ path: ['ok', 0], runs: [0, 1, 3] }], value: { ok: [[]] } } },
      { name: 'past the rows parsed now', answer: { base: 's3', remember: true, lists: [{ path: ['ok', 0], runs: [-1, 0, 2] }], value: { ok: [[added]] } } },
      { name: 'a list that is not there', answer: { base: 's3', remember: true, lists: [{ path: ['ok', 0], runs: [5, 0, 1] }], value: { ok: [[]] } } },
      { name: 'no list at the path', answer: { base: 's3', remember: true, lists: [{ path: ['ok', 9], runs: [0, 0, 1] }], value: { ok: [[]] } } },
    ];
    for (const { name, answer } of refusals) {
      expect(reusing().giveReusing(`r-${name}`, answer), name).toBe(false);
    }
    // A held list whose length changed since it was given is not trusted.
    const kept = (again.value as Row[][])[0];
    kept.push({ id: 9 });
    expect(reusing().giveReusing('r-longer', { base: 's3', remember: true, lists: [{ path: ['ok', 0], runs: [0, 0, 1] }], value: { ok: [[]] } })).toBe(false);
    kept.pop();
    expect(reusing().giveReusing('s4', { base: 's3', remember: true, lists: [{ path: ['ok', 0], runs: [0, 0, 1] }], value: { ok: [[]] } })).toBe(true);
    await answerUnder('s4', () => undefined);

    // Lists the page let go cannot be reused.
    vi.stubGlobal(
      'WeakRef',
      class {
        deref() {
          return undefined;
        }
      },
    );
    await answerUnder('s5', () => reusing().giveParsed('s5', { ok: [[{ id: 1 }]] }, [['ok', 0]]));
    expect(reusing().giveReusing('r-gone', { base: 's5', remember: true, lists: [{ path: ['ok', 0], runs: [0, 0, 1] }], value: { ok: [[]] } })).toBe(false);
    // A short answer, given whole without its lists' paths or built without taking the
    // base's place, leaves the base's lists to the next answer.
    vi.unstubAllGlobals();
    const base = await answerUnder('s6', () => reusing().giveParsed('s6', { ok: [[{ id: 1 }, { id: 2 }]] }, [['ok', 0]]));
    await answerUnder('s7', () => reusing().giveParsed('s7', { ok: [{ id: 3 }] }));
    expect(reusing().giveReusing('r-none', { base: 's7', remember: true, lists: [{ path: ['ok', 0], runs: [0, 0, 1] }], value: { ok: [[]] } })).toBe(false);
    const short = await answerUnder('s8', () =>
      reusing().giveReusing('s8', { base: 's6', remember: false, lists: [{ path: ['ok', 0], runs: [0, 1, 1] }], value: { ok: [[]] } }),
    );
    const longer = await answerUnder('s9', () =>
      reusing().giveReusing('s9', { base: 's6', remember: true, lists: [{ path: ['ok', 0], runs: [0, 0, 2, -1, 0, 1] }], value: { ok: [[{ id: 4 }]] } }),
    );
    const [one, two] = (base.value as Row[][])[0];
    expect((short.value as Row[][])[0][0]).toBe(two);
    expect((longer.value as Row[][])[0]).toEqual([one, two, { id: 4 }]);
    expect((longer.value as Row[][])[0][0]).toBe(one);
    // An answer whose lists are named after it is given (a sign-in) is their base once named,
    // unless another answer came first.
    await answerUnder('n1', () => reusing().giveParsed('n1', { ok: [[{ id: 5 }, { id: 6 }]] }, 'later'));
    expect(reusing().giveReusing('r-unnamed', { base: 'n1', remember: true, lists: [{ path: ['ok', 0], runs: [0, 0, 1] }], value: { ok: [[]] } })).toBe(false);
    await answerUnder('n2', () => reusing().giveParsed('n2', { ok: [[{ id: 7 }]] }, 'later'));
    await answerUnder('n3', () => reusing().giveParsed('n3', { ok: [[{ id: 8 }]] }, 'later'));
    expect(reusing().listsOf('n2', [['ok', 0]])).toBe(false);
    const n4 = await answerUnder('n4', () => reusing().giveParsed('n4', { ok: [[{ id: 9 }]] }, 'later'));
    expect(reusing().listsOf('n4', [['ok', 0]])).toBe(true);
    expect(reusing().listsOf('n4', [['ok', 0]])).toBe(false);
    const fromNamed = await answerUnder('n5', () =>
      reusing().giveReusing('n5', { base: 'n4', remember: true, lists: [{ path: ['ok', 0], runs: [0, 0, 1] }], value: { ok: [[]] } }),
    );
    expect((fromNamed.value as Row[][])[0][0]).toBe((n4.value as Row[][])[0][0]);

    // Nothing refused was given: a reply naming a refused key finds nothing.
    vi.useFakeTimers();
    try {
      installHandlers({ pennaroy: { postMessage: async () => '{"answerIn":"r-another base"}' } });
      const taking = expect(invoke('create_donation')).rejects.toBe(answerUnreadableText);
      await vi.advanceTimersByTimeAsync(30000);
      await taking;
    } finally {
      vi.useRealTimers();
    }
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
