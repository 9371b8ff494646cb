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
// {answerIn: KEY}. Without the extension the window calls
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

interface AnswerDrop {
  // The window's side: one answer's JSON text under its key.
  give(key: string, text: string): void;
  // The page extension's side: one answer, parsed, under its key.
  giveParsed(key: string, value: unknown): void;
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
  const give = (key: string, text: string) => {
    if (typeof key === 'string' && typeof text === 'string') deliver(key, { text });
  };
  const giveParsed = (key: string, value: unknown) => {
    if (typeof key === 'string') deliver(key, { value });
  };
  const take = async (key: string) => givenValue(await takeGiven(key));
  const drop: AnswerDrop = { give, giveParsed, takeGiven, take };
  w.__pennaroyAnswers = drop;
  return drop;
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
