// The front end's layer check (layers.txt): which layer each file belongs
// to, and which imports point to a later layer than their file's.

export interface Layers {
  // In order, lowest first; each with the paths it holds.
  layers: { name: string; paths: string[] }[];
  // "from -> to" for each import that is known to break the layers.
  known: Set<string>;
}

export function parseLayers(text: string): Layers {
  const result: Layers = { layers: [], known: new Set() };
  for (const raw of text.split("\n")) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#")) continue;
    const match = /^([a-z]+):\s*(.*)$/.exec(line);
    if (!match) throw new Error(`layers.txt: cannot read line: ${line}`);
    const [, name, rest] = match;
    if (name === "known") {
      const [from, to] = rest.split("->").map((part) => part.trim());
      if (!from || !to) throw new Error(`layers.txt: a known import is "FROM -> TO": ${line}`);
      result.known.add(`${from} -> ${to}`);
    } else {
      result.layers.push({ name, paths: rest.split(/\s+/).filter(Boolean) });
    }
  }
  return result;
}

// The index of the layer a path belongs to (longest matching path), or -1.
export function layerOf(layers: Layers, path: string): number {
  let best = -1;
  let bestLength = -1;
  layers.layers.forEach((layer, index) => {
    for (const held of layer.paths) {
      const matches = held.endsWith("/") ? path.startsWith(held) : path === held;
      if (matches && held.length > bestLength) {
        best = index;
        bestLength = held.length;
      }
    }
  });
  return best;
}

export function isTestFile(path: string): boolean {
  return path.startsWith("testing/") || /(^|\/)tests\//.test(path) || /\.test\.[a-z]+$/.test(path);
}

// The relative imports of a source text, as written (comments left out:
// they show imports as examples).
export function importsOf(source: string): string[] {
  const code = source.replace(/\/\*[\s\S]*?\*\//g, "").replace(/^\s*\/\/.*$/gm, "");
  const found: string[] = [];
  const pattern = /(?:\bfrom\s*|\bimport\s*\(\s*|^\s*import\s*)["'](\.[^"']*)["']/gm;
  for (const match of code.matchAll(pattern)) found.push(match[1]);
  return found;
}

// "a/b/../c" -> "a/c"; the result may start with "../" (outside frontend/).
export function joinPath(dir: string, relative: string): string {
  const parts = dir === "" ? [] : dir.split("/");
  for (const part of relative.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === ".." && parts.length > 0 && parts[parts.length - 1] !== "..") parts.pop();
    else parts.push(part);
  }
  return parts.join("/");
}

// The file an import names: the path itself, else with one of the source
// extensions, else its folder's index.
export function resolveImport(from: string, spec: string, files: Set<string>): string {
  const dir = from.includes("/") ? from.slice(0, from.lastIndexOf("/")) : "";
  const target = joinPath(dir, spec);
  for (const candidate of [target, `${target}.ts`, `${target}.tsx`, `${target}/index.ts`, `${target}/index.tsx`]) {
    if (files.has(candidate)) return candidate;
  }
  return target;
}

export interface LayerReport {
  // Files that belong to no layer.
  unplaced: string[];
  // "from -> to (layer from -> layer to)" for each import into a later layer
  // that is not a known one.
  upward: string[];
  // Known imports that no longer exist.
  gone: string[];
}

// `sources` maps each file's path (relative to frontend/) to its text.
export function checkLayers(layers: Layers, sources: Map<string, string>): LayerReport {
  const files = new Set(sources.keys());
  const report: LayerReport = { unplaced: [], upward: [], gone: [] };
  const seen = new Set<string>();
  for (const [path, text] of sources) {
    if (isTestFile(path)) continue;
    const own = layerOf(layers, path);
    if (own < 0) {
      report.unplaced.push(path);
      continue;
    }
    for (const spec of importsOf(text)) {
      const target = resolveImport(path, spec, files);
      const edge = `${path} -> ${target}`;
      const theirs = layerOf(layers, target);
      if (theirs <= own && theirs >= 0) continue;
      if (layers.known.has(edge)) {
        seen.add(edge);
        continue;
      }
      const names = `${layers.layers[own].name} -> ${theirs < 0 ? "no layer" : layers.layers[theirs].name}`;
      report.upward.push(`${edge} (${names})`);
    }
  }
  for (const edge of layers.known) if (!seen.has(edge)) report.gone.push(edge);
  return report;
}
