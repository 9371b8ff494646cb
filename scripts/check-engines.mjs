// Every package a lock file installs must accept the Node the README's
// platform ships (Debian 12: Node 18.20), or `npm ci` there warns EBADENGINE
// and the package may use what that Node lacks. A newer Node on a
// developer's machine would hide it, so the locks are read, not npm's run.
//   node scripts/check-engines.mjs NODE_VERSION LOCK_FILE...
// Prints each package whose `engines.node` leaves NODE_VERSION out and
// exits 1 if there is one.
import fs from 'node:fs';

// A version as [major, minor, patch]; a missing part is null ("18" is 18.x.x).
function parse(text) {
  const match = /^v?(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?(?:-[0-9A-Za-z.-]+)?$/.exec(text);
  if (!match) throw new Error(`not a version: "${text}"`);
  return match.slice(1, 4).map((part) => (part === undefined || /[xX*]/.test(part) ? null : Number(part)));
}

const compare = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
const filled = (parts) => parts.map((part) => part ?? 0);

// The bounds [low (inclusive), high (exclusive) or null] one comparator allows.
function bounds(op, parts) {
  const [major, minor, patch] = parts;
  const low = filled(parts);
  if (major === null) return [[0, 0, 0], null];
  // The first version past a partial one: "18" ends before 19.0.0, "18.2" before 18.3.0.
  const pastPartial = minor === null ? [major + 1, 0, 0] : patch === null ? [major, minor + 1, 0] : null;
  switch (op) {
    case '^':
      return [low, major > 0 ? [major + 1, 0, 0] : minor !== null && minor > 0 ? [0, minor + 1, 0] : pastPartial ?? [0, 0, patch + 1]];
    case '~':
      return [low, minor === null ? [major + 1, 0, 0] : [major, minor + 1, 0]];
    case '>=':
      return [low, null];
    case '>':
      return [pastPartial ?? [major, minor, patch + 1], null];
    case '<':
      return [[0, 0, 0], low];
    case '<=':
      return [[0, 0, 0], pastPartial ?? [major, minor, patch + 1]];
    default:
      return [low, pastPartial ?? [major, minor, patch + 1]];
  }
}

export function satisfies(version, range) {
  const wanted = filled(parse(version));
  return range.split('||').some((alternative) => {
    const text = alternative.trim().replace(/(>=|<=|>|<|=|\^|~)\s+/g, '$1');
    if (text === '' || text === '*') return true;
    const hyphen = /^(\S+)\s+-\s+(\S+)$/.exec(text);
    if (hyphen) {
      return compare(wanted, bounds('>=', parse(hyphen[1]))[0]) >= 0 && compare(wanted, bounds('<=', parse(hyphen[2]))[1]) < 0;
    }
    return text.split(/\s+/).every((comparator) => {
      const [, op, rest] = /^(>=|<=|>|<|=|\^|~)?(.*)$/.exec(comparator);
      const [low, high] = bounds(op ?? '=', parse(rest));
      return compare(wanted, low) >= 0 && (high === null || compare(wanted, high) < 0);
    });
  });
}

const [node, ...locks] = process.argv.slice(2);
if (!node || locks.length === 0) {
  console.error('usage: node scripts/check-engines.mjs NODE_VERSION LOCK_FILE...');
  process.exit(2);
}
let refused = 0;
for (const file of locks) {
  const lock = JSON.parse(fs.readFileSync(file, 'utf8'));
  for (const [path, entry] of Object.entries(lock.packages ?? {})) {
    if (path === '') continue;
    const range = typeof entry.engines === 'object' && !Array.isArray(entry.engines) ? entry.engines.node : undefined;
    if (range !== undefined && !satisfies(node, range)) {
      console.log(`${file}: ${path.replace(/^.*node_modules\//, '')}@${entry.version} wants node "${range}", not ${node}`);
      refused += 1;
    }
  }
}
if (refused > 0) process.exit(1);
console.log(`every locked package accepts node ${node}`);
