import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useArrival } from "../arrival";

afterEach(cleanup);

function View({ view, children }: { view: string; children: React.ReactNode }) {
  useArrival(view);
  return <main data-arrival>{children}</main>;
}

describe("arrival", () => {
  it.each([
    [
      "the first field waiting for input, past filled ones",
      <>
        <input aria-label="date" defaultValue="2026-12-14" />
        <select aria-label="donor" defaultValue="">
          <option value="">-</option>
          <option value="1">Ana</option>
        </select>
        <input aria-label="amount" />
      </>,
      "donor",
    ],
    [
      "the first field when all are filled",
      <>
        <select aria-label="language" defaultValue="Spanish">
          <option value="Spanish">Español</option>
        </select>
        <input aria-label="name" defaultValue="ana" />
      </>,
      "language",
    ],
    [
      "not a field of the topbar, nor one in a closed panel",
      <>
        <header data-arrival-skip>
          <select aria-label="year" defaultValue="">
            <option value="">-</option>
          </select>
        </header>
        <details>
          <summary>More</summary>
          <input aria-label="hidden" />
        </details>
        <h1>Dashboard</h1>
      </>,
      "Dashboard",
    ],
  ])("focuses %s", (_case, children, expected) => {
    render(<View view="a">{children}</View>);
    const active = document.activeElement as HTMLElement;
    expect(active.getAttribute("aria-label") ?? active.textContent).toBe(expected);
  });

  it("moves focus again only when the view changes", () => {
    const { rerender } = render(
      <View view="a">
        <input aria-label="first" />
        <input aria-label="second" />
      </View>,
    );
    (document.querySelectorAll("input")[1] as HTMLInputElement).focus();
    rerender(
      <View view="a">
        <input aria-label="first" />
        <input aria-label="second" />
      </View>,
    );
    expect(document.activeElement?.getAttribute("aria-label")).toBe("second");
    rerender(
      <View view="b">
        <input aria-label="first" />
        <input aria-label="second" />
      </View>,
    );
    expect(document.activeElement?.getAttribute("aria-label")).toBe("first");
  });
});
