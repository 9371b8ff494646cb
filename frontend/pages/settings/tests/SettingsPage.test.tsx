import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyNewUserForm } from "../../../ground/constants";
import type { ChurchProfile, UserAccount } from "../../../ground/types";
import { emptyEditingUser, emptyPasswordForm } from "../../../state/settings";
import { SettingsPage, type SettingsPageProps } from "../SettingsPage";

afterEach(cleanup);

const profile: ChurchProfile = {
  churchName: "Grace Chapel",
  address: "12 Elm Street",
  city: "Springfield",
  state: "IL",
  zipCode: "62701",
  phone: "",
  email: "office@grace.example",
  defaultLanguage: "Spanish",
  dateFormat: "DD/MM/YYYY",
  logoPath: "/data/logos/church-logo-1.png",
};

const users: UserAccount[] = [
  { id: 1, fullName: "Sam Reed", username: "sam", role: "Admin", isActive: true, createdAt: "" },
  { id: 3, fullName: "Val Viewer", username: "val", role: "Viewer", isActive: true, createdAt: "" },
  { id: 2, fullName: "Teo Treasurer", username: "teo", role: "Auditor", isActive: false, createdAt: "" },
];

function draw(props: Partial<SettingsPageProps>) {
  const callbacks = Object.fromEntries(
    [
      "onProfileChange",
      "onNewUserChange",
      "onEditingUserChange",
      "onPasswordFormChange",
      "onLoadUsers",
      "onCreateUser",
      "onDeactivateUser",
      "onReactivateUser",
      "onStartEditingUser",
      "onCancelEditingUser",
      "onUpdateUser",
      "onPasswordSubmit",
      "onRotatePasswordRecoveryKey",
      "onChooseLogo",
      "onSubmit",
    ].map((name) => [name, vi.fn()]),
  ) as unknown as Pick<SettingsPageProps, `on${string}` & keyof SettingsPageProps>;
  render(
    <SettingsPage
      language="English"
      profile={profile}
      error=""
      success=""
      passwordForm={emptyPasswordForm}
      passwordError=""
      passwordSuccess=""
      users={[]}
      newUser={emptyNewUserForm}
      editingUserId={null}
      editingUser={emptyEditingUser}
      userManagementError=""
      userManagementSuccess=""
      {...callbacks}
      {...props}
    />,
  );
  return callbacks as unknown as Record<string, ReturnType<typeof vi.fn>>;
}

describe("the Settings page", () => {
  it("shows the profile card from the form, with known values by their labels", () => {
    draw({ language: "Spanish" });
    const card = document.querySelector(".profile-card") as HTMLElement;
    expect([...card.querySelectorAll("p")].map((p) => p.textContent)).toEqual([
      "Grace Chapel",
      "12 Elm Street",
      "Springfield, IL 62701",
      "office@grace.example",
      "Idioma predeterminado: Español",
      "Formato de fecha: Día/Mes/Año",
      "Ruta del logo: /data/logos/church-logo-1.png",
    ]);
    const logo = within(card).getByRole("img") as HTMLImageElement;
    expect(logo.getAttribute("src")).toBe("/logos/church-logo-1.png");
    expect(logo.alt).toBe("Vista previa del logo de la iglesia");
  });

  it("without phone, e-mail or logo says so, and Remove Logo is disabled", () => {
    draw({ profile: { ...profile, email: "", logoPath: "", defaultLanguage: "Klingon", dateFormat: "Auto" } });
    const card = document.querySelector(".profile-card") as HTMLElement;
    expect(card.textContent).toContain("No phone/email saved");
    expect(card.textContent).toContain("Default language: Klingon");
    expect(card.textContent).toContain("Date format: Automatic by language");
    expect(card.textContent).toContain("Logo path: No logo selected yet");
    expect(card.querySelector("img")).toBeNull();
    expect((screen.getByRole("button", { name: "Remove Logo" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("lists users with their role labels and the row actions their state allows", () => {
    const callbacks = draw({ language: "Spanish", users });
    const rows = within(document.querySelector(".users-panel tbody") as HTMLElement).getAllByRole("row");
    expect(rows.map((row) => within(row).getAllByRole("cell").slice(0, 4).map((c) => c.textContent))).toEqual([
      ["Sam Reed", "sam", "Administrador", "Activo"],
      ["Val Viewer", "val", "Lector", "Activo"],
      ["Teo Treasurer", "teo", "Auditor", "Inactivo"],
    ]);
    const teoRow = within(rows[2]);
    expect((teoRow.getByRole("button", { name: "Editar" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(teoRow.getByRole("button", { name: "Reactivar" }));
    fireEvent.click(within(rows[1]).getByRole("button", { name: "Desactivar" }));
    expect(callbacks.onReactivateUser).toHaveBeenCalledWith(users[2]);
    expect(callbacks.onDeactivateUser).toHaveBeenCalledWith(users[1]);
  });

  it("asks to refresh while no user is loaded, and shows the inline editor only while editing", () => {
    draw({});
    expect(screen.getByText("Click Refresh to load users.")).toBeTruthy();
    expect(document.querySelector(".inline-editor")).toBeNull();
    cleanup();
    const callbacks = draw({ users, editingUserId: 3, editingUser: { fullName: "Val Viewer", role: "Viewer" } });
    const editor = document.querySelector(".inline-editor") as HTMLElement;
    fireEvent.change(within(editor).getByLabelText("Role"), { target: { value: "Treasurer" } });
    expect(callbacks.onEditingUserChange).toHaveBeenCalledWith({ fullName: "Val Viewer", role: "Treasurer" });
    fireEvent.click(within(editor).getByRole("button", { name: "Save user" }));
    expect(callbacks.onUpdateUser).toHaveBeenCalledTimes(1);
  });

  it("empties the logo path with Remove Logo and asks for a logo with Choose Logo", () => {
    const callbacks = draw({});
    fireEvent.click(screen.getByRole("button", { name: "Remove Logo" }));
    expect(callbacks.onProfileChange).toHaveBeenCalledWith({ ...profile, logoPath: "" });
    fireEvent.click(screen.getByRole("button", { name: "Choose Logo" }));
    expect(callbacks.onChooseLogo).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ language: "Spanish", profile: { ...profile, city: " ", zipCode: "" }, error: "El nombre de la iglesia, dirección, ciudad, estado y código postal son obligatorios." }, ["city", "zipCode"], "settings-profile-error"],
    [{ newUser: { ...emptyNewUserForm, fullName: "Teo" }, userManagementError: "Full name and username are required." }, ["newUserUsername"], "settings-user-error"],
    [{ userManagementError: "Username already exists." }, ["newUserUsername"], "settings-user-error"],
    [{ passwordError: "New password and confirmation do not match." }, ["confirmPassword"], "settings-password-error"],
    [{ passwordError: "Current password is incorrect." }, ["currentPassword"], "settings-password-error"],
    [{ passwordError: "Session expired. Please sign in again." }, [], "settings-password-error"],
  ] as const)("ties the fields at fault to the error line: %j", (props, fields, lineId) => {
    draw(props as Partial<SettingsPageProps>);
    const invalid = [...document.querySelectorAll("[aria-invalid='true']")];
    expect(invalid.map((field) => field.getAttribute("name"))).toEqual(fields);
    for (const field of invalid) expect(field.getAttribute("aria-describedby")).toBe(lineId);
    expect(document.getElementById(lineId)?.getAttribute("role")).toBe("alert");
  });

  it("shows only the loading panel until the profile is held", () => {
    draw({ profile: null, language: "Spanish" });
    expect(document.body.textContent).toBe("Cargando configuración de la iglesia...");
  });
});
