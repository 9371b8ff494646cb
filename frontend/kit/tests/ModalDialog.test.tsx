import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ModalDialog } from "../ModalDialog";

afterEach(cleanup);

function Page({ onEscape }: { onEscape?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <main>
        <input aria-label="behind" />
        <button type="button" onClick={() => setOpen(true)}>
          Open
        </button>
      </main>
      {open && (
        <ModalDialog
          label="Recovery key"
          className="recovery-key-modal"
          onEscape={onEscape ? () => (onEscape(), setOpen(false)) : undefined}
        >
          <button type="button">Copy key</button>
          <button type="button" onClick={() => setOpen(false)}>
            I saved it
          </button>
        </ModalDialog>
      )}
    </>
  );
}

function open() {
  const opener = screen.getByRole("button", { name: "Open" });
  opener.focus();
  fireEvent.click(opener);
  return opener;
}

describe("ModalDialog", () => {
  it("is a named modal dialog that takes focus and makes the page behind it inert", () => {
    render(<Page />);
    open();
    const dialog = screen.getByRole("dialog", { name: "Recovery key" });
    expect(dialog.className).toBe("modal-backdrop");
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.firstElementChild?.className).toBe("modal-card recovery-key-modal");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Copy key" }));
    expect(document.querySelector("main")!.hasAttribute("inert")).toBe(true);
  });

  it("keeps Tab inside, both ways", () => {
    render(<Page />);
    open();
    const copy = screen.getByRole("button", { name: "Copy key" });
    const saved = screen.getByRole("button", { name: "I saved it" });
    saved.focus();
    fireEvent.keyDown(saved, { key: "Tab" });
    expect(document.activeElement).toBe(copy);
    fireEvent.keyDown(copy, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(saved);
  });

  it("ignores Escape unless it may close, and gives focus back on closing", () => {
    render(<Page />);
    const opener = open();
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(screen.getByRole("dialog")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "I saved it" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.querySelector("main")!.hasAttribute("inert")).toBe(false);
    expect(document.activeElement).toBe(opener);
  });

  it("closes on Escape where allowed", () => {
    const onEscape = vi.fn();
    render(<Page onEscape={onEscape} />);
    const opener = open();
    fireEvent.keyDown(screen.getByRole("button", { name: "Copy key" }), { key: "Escape" });
    expect(onEscape).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});

// A list whose rows' Void opens a dialog; confirming takes the row away.
function VoidList() {
  const [rows, setRows] = useState(["Gift 1", "Gift 2"]);
  const [voiding, setVoiding] = useState<string | null>(null);
  return (
    <main data-arrival>
      <section aria-label="Donations">
        <table>
          <tbody>
            {rows.map((row) => (
              <tr key={row}>
                <td>{row}</td>
                <td>
                  <button type="button" onClick={() => setVoiding(row)}>
                    Void {row}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
      <form aria-label="New donation">
        <input aria-label="donor" />
      </form>
      {voiding !== null && (
        <ModalDialog label="Void donation">
          <button type="button" onClick={() => setVoiding(null)}>
            Cancel
          </button>
          <button type="button" onClick={() => (setRows(rows.filter((r) => r !== voiding)), setVoiding(null))}>
            Void donation
          </button>
        </ModalDialog>
      )}
    </main>
  );
}

describe("ModalDialog opened from a row", () => {
  it.each([
    ["Cancel", () => screen.getByRole("button", { name: "Void Gift 1" })],
    ["Void donation", () => screen.getByRole("region", { name: "Donations" })],
  ])("gives focus on %s to the opener, or to its list when its row is gone, not to the form", (button, expected) => {
    render(<VoidList />);
    const opener = screen.getByRole("button", { name: "Void Gift 1" });
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(expected());
  });
});
