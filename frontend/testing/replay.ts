// A stand-in for the command bridge in unit tests that answers with replies
// recorded from the real core (testing/record-core.mjs). A request is
// matched by its command and arguments; a request asked several times gets
// the recorded replies in order, and the last one again after that. A request
// that was never recorded is kept in `unrecorded` (check it is empty) and
// refused, so a test cannot pass on an answer the core never gave.
//
//   const core = replayCore(answers.signIn);
//   vi.mock("../../invoke", () => ({ invoke: (cmd, args) => core.invoke(cmd, args) }));

export interface Exchange {
  cmd: string;
  args: Record<string, unknown>;
  reply: { ok?: unknown; error?: string };
}

function canonical(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonical).join(",")}]`;
  if (value !== null && typeof value === "object") {
    const entries = Object.entries(value as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([k, v]) => `${JSON.stringify(k)}:${canonical(v)}`).join(",")}}`;
  }
  return JSON.stringify(value);
}

const keyOf = (cmd: string, args: unknown) => `${cmd} ${canonical(args ?? {})}`;

export interface ReplayCore {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Every request sent, in order. */
  sent: { cmd: string; args: Record<string, unknown> }[];
  /** Requests no recording answers. */
  unrecorded: string[];
  /** The requests sent with this command. */
  calls(cmd: string): Record<string, unknown>[];
  /** Makes a command fail with a text, for faults the core cannot be made to show on demand. */
  fail(cmd: string, text: string): void;
  /** Holds the replies back until release() (to act while a call is running). */
  hold(): void;
  release(): Promise<void>;
}

export function replayCore(...recordings: Exchange[][]): ReplayCore {
  const queues = new Map<string, Exchange["reply"][]>();
  for (const exchange of recordings.flat()) {
    const key = keyOf(exchange.cmd, exchange.args);
    queues.set(key, [...(queues.get(key) ?? []), exchange.reply]);
  }
  const failures = new Map<string, string>();
  let held: (() => void)[] | null = null;
  const core: ReplayCore = {
    sent: [],
    unrecorded: [],
    calls: (cmd) => core.sent.filter((request) => request.cmd === cmd).map((request) => request.args),
    fail: (cmd, text) => void failures.set(cmd, text),
    hold: () => {
      held = [];
    },
    async release() {
      const waiting = held ?? [];
      held = null;
      for (const go of waiting) go();
      await new Promise((resolve) => setTimeout(resolve, 0));
    },
    async invoke(cmd, args = {}) {
      core.sent.push({ cmd, args });
      if (held) await new Promise<void>((resolve) => held!.push(resolve));
      const failure = failures.get(cmd);
      if (failure !== undefined) throw failure;
      const key = keyOf(cmd, args);
      const replies = queues.get(key);
      if (!replies) {
        core.unrecorded.push(key);
        throw `unrecorded request: ${key}`;
      }
      const reply = replies.length > 1 ? replies.shift()! : replies[0];
      if ("error" in reply && reply.error !== undefined) throw reply.error;
      return reply.ok;
    },
  };
  return core;
}
