// The command the save-dialog exports send.
import type { SessionArgs } from "../commands";

export interface SaveTextFileArgs extends SessionArgs {
  path: string;
  contents: string;
  auditAction?: string;
  auditEntityType?: string;
  auditEntityId?: number;
  auditSummary?: string;
}

declare module "../commands" {
  interface Commands {
    save_text_file: { args: SaveTextFileArgs; answer: null };
  }
}
