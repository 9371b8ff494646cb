// One area's part of the application state: its fields with their initial
// values, which of them a sign-out puts back to those values, and which hold
// a message line (emptied when the language changes). Everything a slice does
// not list keeps its value across a sign-out.

export interface Slice<S extends object> {
  readonly initial: S;
  readonly clearedOnSignOut: readonly (keyof S)[];
  readonly messages: readonly (keyof S)[];
}

export function defineSlice<S extends object>(
  initial: S,
  clearedOnSignOut: readonly (keyof S)[],
  messages: readonly (keyof S)[] = [],
): Slice<S> {
  return { initial, clearedOnSignOut, messages };
}
