// Records the real core's answers for the front end's unit tests.
//
//   node testing/record-core.mjs [--check] [path/to/pennaroy-headless]
//
// Every `*.scenarios.mjs` file under frame/ and pages/ exports scenarios:
//
//   export default {
//     signIn: {
//       prepare: [ ...requests run first, not recorded ],
//       requests: [
//         { name: "login", cmd: "login", args: { input: { username: "ana", password: "secreto123" } } },
//         (replies) => ({ cmd: "logout", args: { sessionToken: replies.login.ok.sessionToken } }),
//       ],
//     },
//   };
//
// Each scenario runs in a fresh data folder through pennaroy-headless, the
// test host of the real core; its requests and replies are written beside the
// file as `*.answers.json`, which the tests replay (testing/replay.ts). A
// request may be a function of the replies so far (by `name`), for tokens and
// keys the core makes up. With --check nothing is written: the answers are
// recorded again and compared with the files, made-up values aside, and any
// difference is reported (the core's texts or shapes changed: record again).
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const frontendDir = path.resolve(here, "..");
const defaultHost = path.resolve(frontendDir, "..", "build", "bin", "pennaroy-headless");

// Stands for the scenario's data folder in the recorded answers.
export const dataHomeStandIn = "/home/treasurer/.local/share";

export function scenarioFiles(dir = frontendDir) {
  const found = [];
  for (const top of ["frame", "pages"]) {
    const walk = (d) => {
      if (!fs.existsSync(d)) return;
      for (const entry of fs.readdirSync(d, { withFileTypes: true })) {
        const full = path.join(d, entry.name);
        if (entry.isDirectory()) walk(full);
        else if (entry.name.endsWith(".scenarios.mjs")) found.push(full);
      }
    };
    walk(path.join(dir, top));
  }
  return found.sort();
}

// One host process on a fresh data folder; ask() sends a request and answers its reply.
function startHost(hostPath) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pennaroy-record-"));
  const child = spawn(hostPath, [], {
    env: { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: path.join(home, "data") },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on("line", (line) => waiting.shift()?.(line));
  return {
    home,
    ask(request) {
      return new Promise((resolve) => {
        waiting.push((line) => resolve(JSON.parse(line.split(path.join(home, "data")).join(dataHomeStandIn))));
        child.stdin.write(JSON.stringify(request) + "\n");
      });
    },
    async stop() {
      child.stdin.end();
      await new Promise((resolve) => child.once("exit", resolve));
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

async function runScenario(hostPath, scenario) {
  const host = startHost(hostPath);
  const replies = {};
  const exchanges = [];
  try {
    for (const [phase, list] of [["prepare", scenario.prepare ?? []], ["record", scenario.requests]]) {
      for (const item of list) {
        const request = typeof item === "function" ? item(replies) : item;
        const args = request.args ?? {};
        const reply = await host.ask({ cmd: request.cmd, args });
        if (request.name) replies[request.name] = reply;
        if (phase === "record") exchanges.push({ cmd: request.cmd, args, reply });
      }
    }
  } finally {
    await host.stop();
  }
  return exchanges;
}

export async function recordFile(hostPath, file) {
  const scenarios = (await import(pathToFileURL(file).href)).default;
  const out = {};
  for (const [name, scenario] of Object.entries(scenarios)) out[name] = await runScenario(hostPath, scenario);
  return out;
}

export function answersPath(file) {
  return file.replace(/\.scenarios\.mjs$/, ".answers.json");
}

// The values the core makes up afresh on every run.
export function normalise(value) {
  return JSON.parse(
    JSON.stringify(value)
      .replace(/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/g, "<token>")
      .replace(/[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){4}/g, "<recovery key>")
      .replace(/\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}/g, "<time>")
      .replace(/church-logo-\d+/g, "church-logo-<time>")
      .replace(/"(lastHash|stateLastHash)":"[0-9a-f]{64}"/g, '"$1":"<hash>"')
      .replace(/"checkedAtUnix":\d+/g, '"checkedAtUnix":"<time>"'),
  );
}

async function main() {
  const args = process.argv.slice(2);
  const check = args.includes("--check");
  const hostPath = args.find((a) => !a.startsWith("--")) ?? defaultHost;
  let stale = 0;
  for (const file of scenarioFiles()) {
    const recorded = await recordFile(hostPath, file);
    const target = answersPath(file);
    if (check) {
      const kept = fs.existsSync(target) ? JSON.parse(fs.readFileSync(target, "utf8")) : null;
      if (JSON.stringify(normalise(kept)) !== JSON.stringify(normalise(recorded))) {
        stale += 1;
        console.error(`stale: ${path.relative(frontendDir, target)} (run: node testing/record-core.mjs)`);
      }
    } else {
      fs.writeFileSync(target, JSON.stringify(recorded, null, 2) + "\n");
      console.log(`recorded ${path.relative(frontendDir, target)}`);
    }
  }
  if (stale > 0) process.exit(1);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
