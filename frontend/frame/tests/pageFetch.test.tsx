// Pages whose code is fetched on their section's first opening. This file
// starts with no page fetched (each test file has its own modules).
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { pageRegistry, showSection } from "../../pages/registry";
import { lazyPage } from "../../pages/lazyPage";
import { testPageContext } from "../../pages/testing";
import { PageSwitch } from "../PageSwitch";

afterEach(cleanup);

describe("a page fetched on its first opening", () => {
  it("draws once its code is here and then gives focus to its first field, as an opening does", async () => {
    expect(pageRegistry.Funds?.isLoaded()).toBe(false);
    render(
      <section data-arrival>
        <h1>Funds</h1>
        <PageSwitch section="Funds" app={testPageContext({ role: "Admin" })} />
      </section>,
    );
    await screen.findByText("Giving categories", undefined, { timeout: 15000 });
    await waitFor(() => expect(document.activeElement).toBe(document.querySelector("[name=fundName]")));
    expect(pageRegistry.Funds?.isLoaded()).toBe(true);
  }, 20000);

  it("fetches once however often it is asked", async () => {
    let fetches = 0;
    const Page = () => null;
    const page = lazyPage(() => {
      fetches += 1;
      return Promise.resolve(Page);
    });
    expect(page.isLoaded()).toBe(false);
    const [a, b] = await Promise.all([page.load(), page.load()]);
    expect([a, b, fetches]).toEqual([Page, Page, 1]);
    expect(page.isLoaded()).toBe(true);
  });

  it("shows a section once its code is here, and of quick clicks only the last", async () => {
    const shown: string[] = [];
    showSection("Donors", (section) => shown.push(section));
    showSection("Accounts", (section) => shown.push(section));
    expect(shown).toEqual([]);
    await Promise.all([pageRegistry.Donors!.load(), pageRegistry.Accounts!.load()]);
    await waitFor(() => expect(shown).toEqual(["Accounts"]));
    // Code already here: shown at once.
    showSection("Donors", (section) => shown.push(section));
    expect(shown).toEqual(["Accounts", "Donors"]);
  }, 20000);
});
