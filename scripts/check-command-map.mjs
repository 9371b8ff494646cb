// Checks the front end's typed command map against the core's command table.
//
//   node scripts/check-command-map.mjs <pennaroy-headless> <front-end folder>
//
// The core's side is `pennaroy-headless --list-commands`: every command with
// the argument keys its binding reads, found by running the bindings (so it
// cannot drift from them). The front end's side is the `Commands` interface of
// <folder>/commands.ts with every page's declaration merged into it, read with
// the TypeScript compiler's own type checker (so `SessionArgs & { input: X }`,
// `extends` and aliases resolve as the compiler resolves them).
//
// It fails, naming each fault, when the front end declares a command the core
// does not have, an argument key the core does not read, or leaves out a key
// the core requires or marks it optional; and when it leaves out a field of
// the `input` record that the core requires (fields of nested lists are not
// followed). Commands the front end never sends need not be declared. An input
// field the core does not read, or a required one marked optional, is only
// noted: the core ignores members it does not read, and some pages send a
// form's own fields along with the ones the core takes.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const [headless, frontendArg] = process.argv.slice(2);
if (!headless || !frontendArg) {
  console.error("usage: node check-command-map.mjs <pennaroy-headless> <front-end folder>");
  process.exit(2);
}
const frontend = path.resolve(frontendArg);
const here = path.dirname(new URL(import.meta.url).pathname);
// The compiler the front end type-checks with (frontend/node_modules).
const ts = createRequire(path.join(here, "..", "frontend", "package.json"))("typescript");

const core = JSON.parse(execFileSync(headless, ["--list-commands"], { encoding: "utf8" }));

// Every .ts file that declares or merges into `Commands`: the map itself and
// the pages' own declarations. The compiler follows their imports.
function declaringFiles(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.name === "node_modules" || entry.name.startsWith(".")) continue;
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...declaringFiles(full));
    else if (/\.tsx?$/.test(entry.name) && /\binterface Commands\b/.test(readFileSync(full, "utf8"))) {
      found.push(full);
    }
  }
  return found;
}

function compilerOptions(dir) {
  const configPath = path.join(dir, "tsconfig.json");
  const read = ts.readConfigFile(configPath, ts.sys.readFile);
  if (read.error) return { strict: true, resolveJsonModule: true, noEmit: true };
  return ts.parseJsonConfigFileContent(read.config, ts.sys, dir).options;
}

const mapFile = path.join(frontend, "commands.ts");
const program = ts.createProgram(declaringFiles(frontend), compilerOptions(frontend));
const checker = program.getTypeChecker();
const source = program.getSourceFile(mapFile);
if (!source) {
  console.error(`no ${mapFile}`);
  process.exit(2);
}
const declaration = source.statements.find((s) => ts.isInterfaceDeclaration(s) && s.name.text === "Commands");
if (!declaration) {
  console.error(`${mapFile} declares no interface Commands`);
  process.exit(2);
}

const isOptional = (symbol) => (symbol.flags & ts.SymbolFlags.Optional) !== 0;
const propertiesOf = (type) => checker.getPropertiesOfType(checker.getApparentType(type));
const typeOf = (symbol) => checker.getTypeOfSymbolAtLocation(symbol, declaration);
// Where a command or key is declared, for the message.
function place(symbol) {
  const node = symbol.declarations?.[0];
  if (!node) return "?";
  const file = node.getSourceFile();
  const { line } = file.getLineAndCharacterOfPosition(node.getStart());
  return `${path.relative(process.cwd(), file.fileName)}:${line + 1}`;
}

// Compares one level: the front end's properties against the core's required
// and optional names; answers the faults, and what is only noted when `loose`.
function compare(what, symbols, required, optional, loose = false) {
  const faults = [];
  const notes = [];
  const declared = new Map(symbols.map((s) => [s.name, s]));
  for (const [name, symbol] of declared) {
    if (!required.includes(name) && !optional.includes(name)) {
      (loose ? notes : faults).push(`${place(symbol)}: ${what} declares "${name}", which the core does not read`);
    } else if (required.includes(name) && isOptional(symbol)) {
      (loose ? notes : faults).push(`${place(symbol)}: ${what} marks "${name}" optional, but the core requires it`);
    }
  }
  for (const name of required) {
    if (!declared.has(name)) faults.push(`${what} leaves out "${name}", which the core requires`);
  }
  return { faults, notes };
}

const faults = [];
const notes = [];
const commands = propertiesOf(checker.getTypeAtLocation(declaration.name));
for (const command of commands) {
  const name = command.name;
  const table = core[name];
  if (!table) {
    faults.push(`${place(command)}: the front end declares command "${name}", which the core does not have`);
    continue;
  }
  const argsSymbol = checker.getPropertyOfType(typeOf(command), "args");
  if (!argsSymbol) {
    faults.push(`${place(command)}: command "${name}" declares no args`);
    continue;
  }
  const keys = propertiesOf(typeOf(argsSymbol));
  const top = compare(`command "${name}"`, keys, table.keys, table.optionalKeys);
  faults.push(...top.faults);
  const input = keys.find((k) => k.name === "input");
  if (input && table.keys.includes("input")) {
    const fields = propertiesOf(typeOf(input));
    const inner = compare(`the input of "${name}"`, fields, table.inputFields, table.optionalInputFields, true);
    faults.push(...inner.faults);
    notes.push(...inner.notes);
  }
}

if (notes.length > 0) console.log(`Noted, not refused:\n${notes.join("\n")}`);
if (faults.length > 0) {
  console.error(`The front end's command map does not match the core's command table:\n${faults.join("\n")}`);
  process.exit(1);
}
console.log(`${commands.length} front-end commands match the core's table of ${Object.keys(core).length}.`);
