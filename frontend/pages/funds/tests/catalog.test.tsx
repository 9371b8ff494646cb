import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyAccountForm, emptyFundForm } from "../../../ground/constants";
import type { Fund } from "../../../ground/types";
import { initialAppState } from "../../../state";
import { accountTypeText } from "../../accounts/AccountsPage";
import { accountFormProblem } from "../../accounts/handlers";
import { promptText, statusText } from "../../../kit/catalog";
import { FundsPage } from "../FundsPage";
import { catalogMessages, fundsLabels } from "../labels";

afterEach(cleanup);

describe("the catalogue's texts", () => {
  it("quotes the record's name in the prompts", () => {
    expect(promptText(catalogMessages.English.archiveFund, "Missions")).toBe('Archive fund "Missions"? History will be preserved.');
    expect(promptText(catalogMessages.Spanish.reactivateAccount, "Caja")).toBe('¿Reactivar la cuenta "Caja"?');
  });

  it.each([
    ["Active", "English", "Active"],
    ["Active", "Spanish", "Activo"],
    ["Inactive", "Spanish", "Inactivo"],
    ["archived", "Spanish", "archived"],
  ] as const)("status %s in %s reads %s", (status, language, shown) => {
    expect(statusText(status, language, fundsLabels[language])).toBe(shown);
  });

  it.each([
    ["Checking", "Spanish", "Cuenta corriente"],
    ["External", "Spanish", "Externa"],
    ["Checking", "English", "Checking"],
    ["Brokerage", "Spanish", "Brokerage"],
  ] as const)("account type %s in %s reads %s", (type, language, shown) => {
    expect(accountTypeText(type, language)).toBe(shown);
  });
});

describe("the account form's checks", () => {
  const state = (name: string, openingBalance: string, editingAccountId: number | null = null) => ({
    ...initialAppState(),
    newAccount: { ...emptyAccountForm, name, openingBalance },
    editingAccountId,
  });
  const messages = catalogMessages.English;
  it.each([
    ["a blank name", state("  ", "5"), messages.accountNameRequired],
    ["an empty opening balance (zero)", state("Cash", ""), ""],
    ["$1,500.25", state("Cash", "$1,500.25"), ""],
    ["-50", state("Cash", "-50"), messages.openingBalanceInvalid],
    ["1.005", state("Cash", "1.005"), messages.openingBalanceInvalid],
    ["1.", state("Cash", "1."), messages.openingBalanceInvalid],
    [".5", state("Cash", ".5"), messages.openingBalanceInvalid],
    ["1 000", state("Cash", "1 000"), messages.openingBalanceInvalid],
    ["any balance while editing (it is not sent)", state("Cash", "1500.25x", 3), ""],
  ])("%s", (_case, given, expected) => {
    expect(accountFormProblem(given, messages)).toBe(expected);
  });
});

describe("the Funds page", () => {
  const funds: Fund[] = [
    { id: 1, name: "General", description: "", isDefault: true, fundScope: "", status: "Active" },
    { id: 2, name: "Missions", description: "Abroad", isDefault: false, fundScope: "conference", status: "Inactive" },
  ];
  const props = (canEdit: boolean) => ({
    language: "English" as const,
    canEdit,
    fundError: "",
    funds,
    newFund: emptyFundForm,
    editingFundId: null,
    onFundChange: vi.fn(),
    onUpdateFundScope: vi.fn(),
    onStartEdit: vi.fn(),
    onCancelEdit: vi.fn(),
    onArchiveToggle: vi.fn(),
    onSubmit: vi.fn(),
  });

  it("saves a destination at once, shows an empty scope as local, and offers archive or reactivate by status", () => {
    const given = props(true);
    render(<FundsPage {...given} />);
    const selects = screen.getAllByRole("combobox", { name: /^Destination: / }) as HTMLSelectElement[];
    expect(selects.map((s) => s.value)).toEqual(["local", "conference"]);
    fireEvent.change(selects[1], { target: { value: "custom" } });
    expect(given.onUpdateFundScope).toHaveBeenCalledWith(funds[1], "custom");
    expect(selects[1].value).toBe("conference");
    expect(screen.getByRole("button", { name: "Archive" }).className).toBe("danger compact-button");
    fireEvent.click(screen.getByRole("button", { name: "Reactivate" }));
    expect(given.onArchiveToggle).toHaveBeenCalledWith(funds[1]);
    expect(screen.getByText("Default")).toBeTruthy();
  });

  it("without the right to edit shows the form but disables every control that would change something", () => {
    render(<FundsPage {...props(false)} />);
    for (const select of screen.getAllByRole("combobox", { name: /^Destination: / })) expect((select as HTMLSelectElement).disabled).toBe(true);
    for (const name of ["Edit", "Archive", "Reactivate", "Save fund"]) {
      for (const button of screen.getAllByRole("button", { name })) expect((button as HTMLButtonElement).disabled).toBe(true);
    }
  });
});
