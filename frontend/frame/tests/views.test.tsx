import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ComingNextPage } from "../ComingNextPage";
import { navigationSections } from "../constants";
import { DataTable } from "../DataTable";
import { PageSwitch } from "../PageSwitch";
import { Topbar } from "../Topbar";
import { yearOptions } from "../navigation";

afterEach(cleanup);

describe("DataTable", () => {
  it("spans one empty row across all columns", () => {
    const { container } = render(<DataTable columns={["Date", "Donor", "Amount"]} rows={[]} />);
    const cells = container.querySelectorAll("tbody td");
    expect(cells).toHaveLength(1);
    expect(cells[0].getAttribute("colspan")).toBe("3");
    expect(cells[0].textContent).toBe("No records yet.");
    expect(container.firstElementChild?.className).toBe("table-wrap");
  });

  it("shows the given empty message", () => {
    render(<DataTable columns={["A"]} rows={[]} emptyMessage="Nada todavía." />);
    expect(screen.getByText("Nada todavía.")).toBeTruthy();
  });

  it("marks money columns in both languages, headers and cells alike", () => {
    const columns = ["Fecha", "Cantidad", "Total anual", "Neto", "Amount", "Year Total", "Total", "Net", "Notes"];
    const { container } = render(<DataTable columns={columns} rows={[columns.map((c) => `${c}!`)]} />);
    const headerClasses = [...container.querySelectorAll("th")].map((th) => th.className);
    const cellClasses = [...container.querySelectorAll("tbody td")].map((td) => td.className);
    const expected = ["", "amount", "amount", "amount", "amount", "amount", "amount", "amount", ""];
    expect(headerClasses).toEqual(expected);
    expect(cellClasses).toEqual(expected);
  });
});

describe("ComingNextPage", () => {
  it.each([
    ["English", "Coming next", "Funds", "This section is reserved in the navigation"],
    ["Spanish", "Próximamente", "Fondos", "Esta sección está reservada en la navegación"],
  ])("in %s", (language, eyebrow, heading, text) => {
    const { container } = render(<ComingNextPage section="Funds" language={language} />);
    expect(container.firstElementChild?.className).toBe("panel page-panel empty-state");
    expect(screen.getByText(eyebrow).className).toBe("eyebrow");
    expect(screen.getByRole("heading").textContent).toBe(heading);
    expect(container.textContent).toContain(text);
  });
});

describe("PageSwitch", () => {
  const roles = ["Admin", "Treasurer", "Viewer", "Auditor", undefined];
  const drawn = (section: string, role: string | undefined) => {
    const { container } = render(
      <PageSwitch section={section} role={role} language="English" dateFormat="Auto" />,
    );
    const page = container.innerHTML;
    cleanup();
    return page;
  };

  it.each(roles)("draws a page for every open section for role %j", (role) => {
    for (const section of navigationSections) {
      if (section === "Backup" || section === "Settings") continue;
      expect(drawn(section, role)).toContain("page-panel");
    }
  });

  it.each([
    ["Admin", true],
    ["Treasurer", false],
    ["Viewer", false],
    ["Auditor", false],
    ["admin", false],
    [undefined, false],
  ])("draws Backup and Settings for %j: %s", (role, shown) => {
    for (const section of ["Backup", "Settings"]) {
      expect(drawn(section, role) !== "").toBe(shown);
    }
  });

  it("shows the reserved page for a section name it does not know", () => {
    render(<PageSwitch section="Payroll" role="Viewer" language="Spanish" dateFormat="Auto" />);
    expect(screen.getByText("Próximamente")).toBeTruthy();
    expect(screen.getByRole("heading").textContent).toBe("Payroll");
  });
});

describe("Topbar", () => {
  const draw = (year: number, language = "English") => {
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
