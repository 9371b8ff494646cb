// The page's one road to the program's commands.
//
// The window installs a script message handler named "pennaroy" that takes
// {cmd, args} and replies with {ok: VALUE} or {error: TEXT}, as the JSON text
// of that object (a large answer is parsed here, in the page, rather than
// built as objects in the program); other handlers reply with the object
// itself. invoke() turns the reply into a promise that resolves with the
// value or rejects with the error text as a plain string.

export type InvokeArgs = Record<string, unknown>;

interface ReplyingMessageHandler {
  postMessage(body: unknown): Promise<unknown>;
}

interface BridgeWindow {
  webkit?: { messageHandlers?: Record<string, ReplyingMessageHandler | undefined> };
}

export const bridgeUnavailableText = 'The Pennaroy window bridge is not available.';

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
  if (typeof reply === 'string') {
    try {
      reply = JSON.parse(reply);
    } catch {
      throw 'Malformed answer from the Pennaroy window bridge.';
    }
  }
  if (reply !== null && typeof reply === 'object') {
    const r = reply as { ok?: unknown; error?: unknown };
    if ('error' in r) throw typeof r.error === 'string' ? r.error : String(r.error);
    if ('ok' in r) return r.ok;
  }
  throw 'Malformed answer from the Pennaroy window bridge.';
}

export function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  return postRequest('pennaroy', { cmd, args }) as Promise<T>;
}
