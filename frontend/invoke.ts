// The page's one road to the program's commands.
//
// The window installs a script message handler named "pennaroy" that takes
// {cmd, args} and replies with {ok: VALUE} or {error: TEXT}, as the JSON text
// of that object (parsed here, in the page, rather than built as objects in
// the program); other handlers reply with the object itself. A large answer
// (a sign-in or a saved gift at a large church: tens of megabytes) is not
// sent in the reply: the window hands it to the page as a script call,
// `__pennaroyAnswers.KEY(ANSWER)`, which the engine reads with its JSON
// reader straight into the value, in one piece, and the reply is only
// {answerIn: KEY}. That costs one copy on the way and no text in the page;
// a read through the scheme came in 8 KiB pieces at a few tens of MB/s.
// invoke() turns the reply into a promise that resolves with the value or
// rejects with the error text as a plain string.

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

interface AnswerDrop {
  take(key: string): Promise<unknown>;
}

// The values the window hands over, by key, until their reply takes them; a
// reply that comes first waits for its value.
function answerDrop(): AnswerDrop {
  const w = globalThis as unknown as { __pennaroyAnswers?: AnswerDrop };
  if (w.__pennaroyAnswers) return w.__pennaroyAnswers;
  const delivered = new Map<string, unknown>();
  const waiting = new Map<string, (value: unknown) => void>();
  const take = (key: string) =>
    new Promise<unknown>((resolve, reject) => {
      if (delivered.has(key)) {
        const value = delivered.get(key);
        delivered.delete(key);
        resolve(value);
        return;
      }
      const timer = setTimeout(() => {
        waiting.delete(key);
        reject(answerUnreadableText);
      }, answerWaitMs);
      waiting.set(key, (value) => {
        clearTimeout(timer);
        resolve(value);
      });
    });
  const deliver = (key: string) => (value: unknown) => {
    const waiter = waiting.get(key);
    waiting.delete(key);
    if (waiter) waiter(value);
    else delivered.set(key, value);
  };
  // Every other name is a key the window delivers under.
  const drop = new Proxy({ take } as AnswerDrop, {
    get: (target, name) => (name === 'take' ? target.take : typeof name === 'string' ? deliver(name) : undefined),
  });
  w.__pennaroyAnswers = drop;
  return drop;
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
    // Read by the engine as it arrived: the transfer and the parse are one step.
    reply = await answerDrop().take(reply.answerIn);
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
