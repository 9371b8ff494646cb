import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { ComingNextPage } from "../ComingNextPage";
import { PageSwitch } from "../PageSwitch";
import { Topbar } from "../Topbar";
import { yearOptions } from "../../ground/navigation";
import { loadAllPages, navigationSections } from "../../pages/registry";
import { testPageContext } from "../../pages/testing";
import type { Language } from "../../ground/types";

afterEach(cleanup);

describe("ComingNextPage", () => {
  it.each([
    ["English", "Coming next", "Funds", "This section is reserved in the navigation"],
    ["Spanish", "Próximamente", "Fondos", "Esta sección está reservada en la navegación"],
  ] as const)("in %s", (language, eyebrow, heading, text) => {
    const { container } = render(<ComingNextPage section="Funds" language={language} />);
    expect(container.firstElementChild?.className).toBe("panel page-panel empty-state");
    expect(screen.getByText(eyebrow).className).toBe("eyebrow");
    expect(screen.getByRole("heading").textContent).toBe(heading);
    expect(container.textContent).toContain(text);
  });
});

describe("PageSwitch", () => {
  // Each page's code is fetched when its section is first opened; fetch them all first.
  beforeAll(() => loadAllPages(), 30000);
  const roles = ["Admin", "Treasurer", "Viewer", "Auditor", undefined];
  const drawn = async (section: string, role: string | undefined) => {
    const { container } = render(<PageSwitch section={section} app={testPageContext({ role })} />);
    await act(async () => {});
    const page = container.innerHTML;
    cleanup();
    return page;
  };

  it.each(roles)("draws a page for every open section for role %j", async (role) => {
    for (const section of navigationSections) {
      if (section === "Backup" || section === "Settings") continue;
      expect(await drawn(section, role)).toContain("page-panel");
    }
  }, 30000);

  it.each([
    ["Admin", true],
    ["Treasurer", false],
    ["Viewer", false],
    ["Auditor", false],
    ["admin", false],
    [undefined, false],
  ])("draws Backup and Settings for %j: %s", async (role, shown) => {
    for (const section of ["Backup", "Settings"]) {
      expect((await drawn(section, role)) !== "").toBe(shown);
    }
  });

  it("shows the reserved page for a section name it does not know", () => {
    render(<PageSwitch section="Payroll" app={testPageContext({ role: "Viewer", language: "Spanish" })} />);
    expect(screen.getByText("Próximamente")).toBeTruthy();
    expect(screen.getByRole("heading").textContent).toBe("Payroll");
  });
});

describe("Topbar", () => {
  const draw = (year: number, language: Language = "English") => {
    const onYearChange = vi.fn();
    const onSignOut = vi.fn();
    render(
      <Topbar
        churchName="Grace Chapel"
        title="Annual Close"
        language={language}
        year={year}
        yearOptions={yearOptions(year, 2024)}
        roleText="Admin"
        onYearChange={onYearChange}
        onSignOut={onSignOut}
      />,
    );
    return { onYearChange, onSignOut };
  };

  it("offers next, this and last year", () => {
    draw(2024);
    const options = within(screen.getByRole("combobox")).getAllByRole("option");
    expect(options.map((o) => o.textContent)).toEqual(["2025", "2024", "2023"]);
  });

  it("adds a year chosen elsewhere, in descending order", () => {
    const { onYearChange } = draw(2019);
    const select = screen.getByRole("combobox") as HTMLSelectElement;
    expect([...select.options].map((o) => o.value)).toEqual(["2025", "2024", "2023", "2019"]);
    expect(select.value).toBe("2019");
    fireEvent.change(select, { target: { value: "2023" } });
    expect(onYearChange).toHaveBeenCalledWith(2023);
  });

  it("labels the year and the sign-out in the interface language", () => {
    const { onSignOut } = draw(2024, "Spanish");
    expect(screen.getByText("Año")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cerrar sesión" }));
    expect(onSignOut).toHaveBeenCalled();
    expect(screen.getByText("Grace Chapel").className).toBe("eyebrow");
  });
});
