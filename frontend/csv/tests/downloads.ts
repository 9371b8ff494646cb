// Catches the web-view downloads of a test (jsdom has no object addresses and
// does not follow links): each download's file name, blob and whether its
// link was in the document when clicked.
import { vi } from "vitest";

export interface CaughtDownload {
  fileName: string;
  blob: Blob;
  attached: boolean;
}

export function catchDownloads(): { downloads: CaughtDownload[]; revoked: string[]; restore: () => void } {
  const downloads: CaughtDownload[] = [];
  const revoked: string[] = [];
  const blobs = new Map<string, Blob>();
  const original = { create: URL.createObjectURL, revoke: URL.revokeObjectURL };
  URL.createObjectURL = (blob: Blob | MediaSource) => {
    const address = `blob:pennaroy/${blobs.size + 1}`;
    blobs.set(address, blob as Blob);
    return address;
  };
  URL.revokeObjectURL = (address: string) => void revoked.push(address);
  const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    downloads.push({ fileName: this.download, blob: blobs.get(this.href)!, attached: document.body.contains(this) });
  });
  return {
    downloads,
    revoked,
    restore() {
      URL.createObjectURL = original.create;
      URL.revokeObjectURL = original.revoke;
      click.mockRestore();
    },
  };
}

/** The bytes of a blob (jsdom's Blob has no arrayBuffer()). */
export function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

export async function blobText(blob: Blob): Promise<string> {
  return new TextDecoder("utf-8", { ignoreBOM: true }).decode(await blobBytes(blob));
}
