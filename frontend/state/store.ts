// The root's state container. It lives outside React so that a handler can
// read the state as it is now (`get`), not as it was when the screen was last
// drawn, and so that an action can tell at once that its own call is still
// running. The root creates one store and draws from it; nothing else does.

export type Patch<S> = Partial<S> | ((current: S) => Partial<S>);

export interface Store<S> {
  /** The current state: every patch so far is in it. */
  get(): S;
  /** Replaces the given fields, each as a whole. */
  patch(changes: Patch<S>): void;
  subscribe(listener: () => void): () => void;
  /**
   * Runs `body` unless the action of the same name is still running, in which
   * case the activation is ignored and nothing is sent. Answers whether it ran.
   */
  exclusive(action: string, body: () => Promise<void> | void): Promise<boolean>;
  /**
   * Ignores further activations of the action for `repeatWindowMs` from now, as
   * `exclusive` does while it runs, as long as `unchanged` holds: the second click
   * of a double click arrives just after a quick save has answered and emptied the
   * form, and must not check (and refuse) the emptied form or send anything. Once
   * the user has changed the form, a save is a new one.
   */
  holdRepeats(action: string, unchanged: () => boolean): void;
  /** Whether the named action is running (for tests and diagnostics). */
  isRunning(action: string): boolean;
}

/** How long after its call ended an action's repeat still counts as the same activation. */
export const repeatWindowMs = 500;

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  const running = new Set<string>();
  // When each action's repeats stop being ignored (a Date.now() time), and while what holds.
  const held = new Map<string, { until: number; unchanged: () => boolean }>();
  return {
    get: () => state,
    patch(changes) {
      const next = typeof changes === "function" ? changes(state) : changes;
      state = { ...state, ...next };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async exclusive(action, body) {
      if (running.has(action)) return false;
      const hold = held.get(action);
      if (hold !== undefined) {
        if (Date.now() < hold.until && hold.unchanged()) return false;
        held.delete(action);
      }
      running.add(action);
      try {
        await body();
      } finally {
        running.delete(action);
      }
      return true;
    },
    holdRepeats(action, unchanged) {
      held.set(action, { until: Date.now() + repeatWindowMs, unchanged });
    },
    isRunning: (action) => running.has(action),
  };
}
