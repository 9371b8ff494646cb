// The page's one road to the program's commands.
//
// The window installs a script message handler named "pennaroy" that takes
// {cmd, args} and replies with {ok: VALUE} or {error: TEXT}, as the JSON text
// of that object (parsed here, in the page, rather than built as objects in
// the program); other handlers reply with the object itself. A large answer
// (a sign-in at a large church) is not sent in the reply: the reply is
// {answerAt: ADDRESS}, an address of the program's own scheme that serves the
// answer's text once. invoke() turns the reply into a promise that resolves
// with the value or rejects with the error text as a plain string.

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

export function messageHandler(name: string): ReplyingMessageHandler | undefined {
  const w = globalThis as unknown as BridgeWindow;
  return w.webkit?.messageHandlers?.[name];
}

// Sends one request on a named handler and unpacks its {ok}/{error} reply.
export async function postRequest(handlerName: string, body: unknown): Promise<unknown> {
  const handler = messageHandler(handlerName);
  if (!handler) throw bridgeUnavailableText;
  let reply: unknown;
  try {
    reply = await handler.postMessage(body);
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
  if (typeof reply === 'string') reply = parseReply(reply);
  if (isObject(reply) && typeof reply.answerAt === 'string' && !('ok' in reply) && !('error' in reply)) {
    reply = parseReply(await readKeptAnswer(reply.answerAt));
  }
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

// The text of an answer the window keeps for the page; the address serves it once.
async function readKeptAnswer(address: string): Promise<string> {
  let response: Response;
  try {
    response = await fetch(address, { cache: 'no-store' });
  } catch {
    throw answerUnreadableText;
  }
  if (!response.ok) throw answerUnreadableText;
  try {
    return await response.text();
  } catch {
    throw answerUnreadableText;
  }
}

export function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  return postRequest('pennaroy', { cmd, args }) as Promise<T>;
}
