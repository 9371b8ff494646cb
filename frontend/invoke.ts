// The page's one road to the program's commands.
//
// The window installs a script message handler named "pennaroy" that takes
// {cmd, args} and replies with {ok: VALUE} or {error: TEXT}, as the JSON text
// of that object (parsed here, in the page, rather than built as objects in
// the program); other handlers reply with the object itself. A large answer
// (a sign-in or a saved gift at a large church: tens of megabytes) is not
// sent in the reply: the window sends it to the page extension as a memory
// file, the extension parses it in this process and calls
// `__pennaroyAnswers.giveParsed(KEY, VALUE)`, and the reply is only
// {answerIn: KEY}. When most rows of such an answer read as they did in the
// last one, the extension gives it built from the row objects the page
// already holds and the rows it parsed now (`giveReusing`), so a save
// creates only what changed. Without the extension the window calls
// `__pennaroyAnswers.give(KEY, TEXT)` with the JSON text as a plain string
// argument, which the engine turns into a page string at some 40 MB/s on
// the window's main thread. invoke() turns the reply into a promise that
// resolves with the value or rejects with the error text as a plain string.

export type InvokeArgs = Record<string, unknown>;

interface ReplyingMessageHandler {
  postMessage(body: unknown): Promise<unknown>;
}

interface BridgeWindow {
  webkit?: { messageHandlers?: Record<string, ReplyingMessageHandler | undefined> };
}

export const bridgeUnavailableText = 'The Pennaroy window bridge is not available.';
export const malformedAnswerText = 'Malformed answer from the Pennaroy window bridge.';
export const answerUnreadableText = 'The answer could not be read from the Pennaroy window.';

// How long a reply waits for the answer it names. The window hands the
// answer over before it replies, so it is there already; this only ends the
// wait if it never came.
const answerWaitMs = 30000;

// One handed-over answer: already parsed by the page extension, or the
// JSON text of the slower road.
type GivenAnswer = { value: unknown } | { text: string };

// Where a list lies in an answer: its keys and indexes from the top.
type ListPath = readonly (string | number)[];

// The page extension's answer built from the rows the page already holds
// (app/answer_reuse.h): `value` is the answer with each list holding only
// the rows parsed now; each list at `path` is rebuilt from its runs, triples
// (source, start, count): `count` rows from `start` on, of the list
// `source` of the answer given under `base` (its index among that answer's
// lists), or, for source -1, of the same list in `value`. With `remember`
// its lists take the place of the base's for the next answer (a short one
// leaves the base's in place).
export interface ReusedAnswer {
  base: string;
  remember: boolean;
  lists: { path: ListPath; runs: number[] }[];
  value: unknown;
}

interface AnswerDrop {
  // The window's side: one answer's JSON text under its key.
  give(key: string, text: string): void;
  // The page extension's side: one answer, parsed, under its key, with the
  // paths of its lists when a later answer is to reuse their rows in place
  // of the last ones', or "later" when it names them afterwards (`listsOf`).
  giveParsed(key: string, value: unknown, lists?: readonly ListPath[] | 'later' | null): void;
  // The paths of the lists of the answer given under `key` with "later";
  // false when another answer came meanwhile.
  listsOf(key: string, lists: readonly ListPath[]): boolean;
  // The same, built from the rows of the last answer given; false, and
  // nothing given, when the page no longer holds the lists it names.
  giveReusing(key: string, answer: ReusedAnswer): boolean;
  // What was given under `key`, once; waits for it when the reply came first.
  takeGiven(key: string): Promise<GivenAnswer>;
  // The same, as its value.
  take(key: string): Promise<unknown>;
}

// The answers the window hands over, by key, until their reply takes them; a
// reply that comes first waits for its answer. Each is held once, by its
// key, and let go when taken, so that the page never keeps an answer twice;
// the page's own reload drops whatever was never taken.
function answerDrop(): AnswerDrop {
  const w = globalThis as unknown as { __pennaroyAnswers?: AnswerDrop };
  if (w.__pennaroyAnswers) return w.__pennaroyAnswers;
  const delivered = new Map<string, GivenAnswer>();
  const waiting = new Map<string, (given: GivenAnswer) => void>();
  const takeGiven = (key: string) =>
    new Promise<GivenAnswer>((resolve, reject) => {
      const given = delivered.get(key);
      if (given !== undefined) {
        delivered.delete(key);
        resolve(given);
        return;
      }
      const timer = setTimeout(() => {
        waiting.delete(key);
        reject(answerUnreadableText);
      }, answerWaitMs);
      waiting.set(key, (arrived) => {
        clearTimeout(timer);
        resolve(arrived);
      });
    });
  const deliver = (key: string, given: GivenAnswer) => {
    const waiter = waiting.get(key);
    waiting.delete(key);
    if (waiter) waiter(given);
    else delivered.set(key, given);
  };
  // The lists of the last answer the extension gave, held weakly: the page
  // holds them as long as it shows them, and a later answer may reuse their
  // rows only while it does.
  let lastLists: { key: string; lists: WeakRef<unknown[]>[]; lengths: number[] } | null = null;
  const remember = (key: string, value: unknown, paths: readonly ListPath[] | null | undefined) => {
    // Without paths the lists kept stay: the extension keeps their rows too.
    if (!Array.isArray(paths)) return;
    lastLists = null;
    const lists = paths.map((path) => listAt(value, path));
    if (!lists.every((list) => Array.isArray(list))) return;
    lastLists = { key, lists: lists.map((list) => new WeakRef(list as unknown[])), lengths: lists.map((list) => (list as unknown[]).length) };
  };
  const give = (key: string, text: string) => {
    if (typeof key === 'string' && typeof text === 'string') deliver(key, { text });
  };
  // The answer given whole whose lists the extension names later: held until then.
  let naming: { key: string; value: unknown } | null = null;
  const giveParsed = (key: string, value: unknown, paths?: readonly ListPath[] | 'later' | null) => {
    if (typeof key !== 'string') return;
    naming = paths === 'later' ? { key, value } : null;
    if (paths !== 'later') remember(key, value, paths);
    deliver(key, { value });
  };
  const listsOf = (key: string, paths: readonly ListPath[]) => {
    const named = naming;
    naming = null;
    if (named === null || named.key !== key) return false;
    remember(key, named.value, paths);
    return lastLists !== null;
  };
  const giveReusing = (key: string, answer: ReusedAnswer) => {
    naming = null;
    if (typeof key !== 'string' || lastLists === null || lastLists.key !== answer.base) return false;
    const built = reusedLists(answer, lastLists.lists.map((list) => list.deref()), lastLists.lengths);
    if (built === null) return false;
    answer.lists.forEach((list, i) => setListAt(answer.value, list.path, built[i]));
    if (answer.remember) remember(key, answer.value, answer.lists.map((list) => list.path));
    deliver(key, { value: answer.value });
    return true;
  };
  const take = async (key: string) => givenValue(await takeGiven(key));
  const drop: AnswerDrop = { give, giveParsed, listsOf, giveReusing, takeGiven, take };
  w.__pennaroyAnswers = drop;
  return drop;
}

function listAt(value: unknown, path: ListPath): unknown {
  let here = value;
  for (const step of path) {
    if (here === null || typeof here !== 'object') return undefined;
    here = (here as Record<string | number, unknown>)[step];
  }
  return here;
}

function setListAt(value: unknown, path: ListPath, list: unknown[]): void {
  const holder = listAt(value, path.slice(0, -1)) as Record<string | number, unknown>;
  holder[path[path.length - 1]] = list;
}

// Each list of a reused answer built from its runs over the lists held (at
// the lengths they were given with) and the rows parsed now; null when a run
// names a list no longer held or a row outside a list.
function reusedLists(answer: ReusedAnswer, held: (unknown[] | undefined)[], lengths: number[]): unknown[][] | null {
  const built: unknown[][] = [];
  for (const { path, runs } of answer.lists) {
    const fresh = listAt(answer.value, path);
    if (!Array.isArray(fresh) || !Array.isArray(runs) || runs.length % 3 !== 0) return null;
    const rows: unknown[] = [];
    for (let r = 0; r < runs.length; r += 3) {
      const [source, start, count] = [runs[r], runs[r + 1], runs[r + 2]];
      const from = source === -1 ? fresh : held[source];
      if (from === undefined || (source !== -1 && from.length !== lengths[source]) || start < 0 || start + count > from.length) {
        return null;
      }
      for (let i = start; i < start + count; i++) rows.push(from[i]);
    }
    built.push(rows);
  }
  return built;
}

function givenValue(given: GivenAnswer): unknown {
  return 'value' in given ? given.value : parseReply(given.text);
}

export function messageHandler(name: string): ReplyingMessageHandler | undefined {
  const w = globalThis as unknown as BridgeWindow;
  return w.webkit?.messageHandlers?.[name];
}

// Marks one step of a command's way on the page's performance timeline
// ("<cmd>:sent", ":replied", ":read", ":parsed"), where the window benchmark
// reads them. Only the latest of each is kept: a mark costs a few bytes.
function markStep(label: string | undefined, step: string): void {
  if (label === undefined || typeof performance === 'undefined' || !performance.mark) return;
  const name = `${label}:${step}`;
  performance.clearMarks(name);
  performance.mark(name);
}

// Sends one request on a named handler and unpacks its {ok}/{error} reply.
export async function postRequest(handlerName: string, body: unknown, label?: string): Promise<unknown> {
  const handler = messageHandler(handlerName);
  if (!handler) throw bridgeUnavailableText;
  let reply: unknown;
  markStep(label, 'sent');
  try {
    reply = await handler.postMessage(body);
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
  markStep(label, 'replied');
  if (typeof reply === 'string') reply = parseReply(reply);
  if (isObject(reply) && typeof reply.answerIn === 'string' && !('ok' in reply) && !('error' in reply)) {
    const given = await answerDrop().takeGiven(reply.answerIn);
    markStep(label, 'read');
    reply = givenValue(given);
  }
  markStep(label, 'parsed');
  if (isObject(reply)) {
    if ('error' in reply) throw typeof reply.error === 'string' ? reply.error : String(reply.error);
    if ('ok' in reply) return reply.ok;
  }
  throw malformedAnswerText;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object';
}

function parseReply(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw malformedAnswerText;
  }
}

// Ready before the first command: the window may hand an answer over at any time after it.
answerDrop();

export function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  return postRequest('pennaroy', { cmd, args }, cmd) as Promise<T>;
}
