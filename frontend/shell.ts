// The window's own facilities for the page: native file choosers, the
// downloads folder and path joining. They travel on their own message
// handler ("pennaroyShell"), never through the command table.
import { postRequest } from './invoke';

export interface DialogFilter {
  name: string;
  extensions: string[]; // without the dot, e.g. ["png", "jpg"]
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean; // only single choices are offered; kept for the option's shape
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
}

function shellCall<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  return postRequest('pennaroyShell', { op, args }) as Promise<T>;
}

// Choose one existing file; null when cancelled.
export function openFile(filters: DialogFilter[] = []): Promise<string | null> {
  return shellCall<string | null>('openFile', { filters });
}

// Choose one folder; null when cancelled.
export function openFolder(): Promise<string | null> {
  return shellCall<string | null>('openFolder');
}

// The open dialog in its option form: a folder when `directory`, else a file.
export function openDialog(options: OpenDialogOptions = {}): Promise<string | null> {
  return options.directory ? openFolder() : openFile(options.filters ?? []);
}

// Choose where to save; starts at `defaultPath` (folder and file name); null when cancelled.
export function saveFile(options: SaveDialogOptions = {}): Promise<string | null> {
  return shellCall<string | null>('saveFile', {
    defaultPath: options.defaultPath ?? '',
    filters: options.filters ?? [],
  });
}

// The user's downloads folder.
export function downloadDir(): Promise<string> {
  return shellCall<string>('downloadDir');
}

// Joins a folder and further parts into one path.
export function joinPath(...parts: string[]): Promise<string> {
  return shellCall<string>('joinPath', { parts });
}
