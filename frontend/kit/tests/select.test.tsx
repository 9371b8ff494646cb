import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { Select } from "../fields";

afterEach(cleanup);

let setFromPage: (value: string) => void = () => {};

function Choice() {
  const [value, setValue] = useState("a");
  setFromPage = setValue;
  return (
    <Select aria-label="choice" value={value} onChange={setValue}>
      <option value="a">A</option>
      <option value="b">B</option>
    </Select>
  );
}

// WebKit stays silent when the user picks their own last pick again after the
// page has set another value, so such a value change draws the list anew.
describe("Select", () => {
  it("keeps its element while the user picks, and is drawn anew, keeping focus, when the page sets another value", () => {
    render(<Choice />);
    const first = screen.getByRole("combobox", { name: "choice" });
    first.focus();
    fireEvent.change(first, { target: { value: "b" } });
    expect(screen.getByRole("combobox", { name: "choice" })).toBe(first);

    act(() => setFromPage("a"));
    const second = screen.getByRole("combobox", { name: "choice" }) as HTMLSelectElement;
    expect(second).not.toBe(first);
    expect(second.value).toBe("a");
    expect(document.activeElement).toBe(second);

    // A value the page sets with no pick before it changes nothing.
    act(() => setFromPage("b"));
    expect(screen.getByRole("combobox", { name: "choice" })).toBe(second);
  });
});
