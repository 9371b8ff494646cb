import type { FormEvent, ReactNode } from "react";
import type { SetupForm } from "../constants";
import { AuthIntro } from "./AuthIntro";

export const setupLabels = {
  English: {
    firstLaunch: "First launch",
    title: "Set up Pennaroy",
    intro:
      "Enter the basic church information and create the first treasurer account. This is now saved in local SQLite.",
    churchInformation: "Church information",
    churchName: "Church name *",
    churchNamePlaceholder: "Demo Church",
    address: "Address *",
    addressPlaceholder: "123 Main Street",
    city: "City *",
    state: "State *",
    zipCode: "ZIP code *",
    phone: "Phone",
    email: "Email",
    defaultLanguage: "Default language",
    dateFormat: "Date format",
    autoDateFormat: "Automatic by language",
    monthDayYear: "Month/Day/Year",
    dayMonthYear: "Day/Month/Year",
    yearMonthDay: "Year-Month-Day",
    english: "English",
    spanish: "Spanish",
    firstUser: "First user",
    fullName: "Full name *",
    username: "Username *",
    password: "Password *",
    confirmPassword: "Confirm password *",
    createAndContinue: "Create and continue",
  },
  Spanish: {
    firstLaunch: "Primer inicio",
    title: "Configurar Pennaroy",
    intro:
      "Escribe la información básica de la iglesia y crea la primera cuenta del tesorero. Estos datos se guardarán localmente en SQLite.",
    churchInformation: "Información de la iglesia",
    churchName: "Nombre de la iglesia *",
    churchNamePlaceholder: "Iglesia de ejemplo",
    address: "Dirección *",
    addressPlaceholder: "123 Calle Principal",
    city: "Ciudad *",
    state: "Estado *",
    zipCode: "Código postal *",
    phone: "Teléfono",
    email: "Correo electrónico",
    defaultLanguage: "Idioma predeterminado",
    dateFormat: "Formato de fecha",
    autoDateFormat: "Automático según idioma",
    monthDayYear: "Mes/Día/Año",
    dayMonthYear: "Día/Mes/Año",
    yearMonthDay: "Año-Mes-Día",
    english: "Inglés",
    spanish: "Español",
    firstUser: "Primer usuario",
    fullName: "Nombre completo *",
    username: "Usuario *",
    password: "Contraseña *",
    confirmPassword: "Confirmar contraseña *",
    createAndContinue: "Crear y continuar",
  },
} as const;

export interface SetupScreenProps {
  setupData: SetupForm;
  setupError: string;
  onFieldChange: (field: keyof SetupForm, value: string) => void;
  onSubmit: () => void;
}

export function SetupScreen({ setupData, setupError, onFieldChange, onSubmit }: SetupScreenProps) {
  const labels = setupData.defaultLanguage === "Spanish" ? setupLabels.Spanish : setupLabels.English;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
  const field = (key: keyof SetupForm, label: string, input: Partial<InputOptions> = {}, className?: string): ReactNode => (
    <label className={className}>
      <span>{label}</span>
      <input
        name={key}
        type={input.type ?? "text"}
        placeholder={input.placeholder}
        autoComplete={input.autoComplete ?? "off"}
        value={setupData[key]}
        onChange={(event) => onFieldChange(key, event.target.value)}
      />
    </label>
  );
  return (
    <main className="auth-page">
      <section className="auth-card setup-card">
        <AuthIntro eyebrow={labels.firstLaunch} title={labels.title} intro={labels.intro} />
        <form className="form-grid" onSubmit={submit}>
          <fieldset>
            <legend>{labels.churchInformation}</legend>
            {field("churchName", labels.churchName, { placeholder: labels.churchNamePlaceholder })}
            {field("address", labels.address, { placeholder: labels.addressPlaceholder }, "span-2")}
            {field("city", labels.city)}
            {field("state", labels.state)}
            {field("zipCode", labels.zipCode)}
            {field("phone", labels.phone)}
            {field("email", labels.email, { type: "email" })}
            <label>
              <span>{labels.defaultLanguage}</span>
              <select
                name="defaultLanguage"
                value={setupData.defaultLanguage}
                onChange={(event) => onFieldChange("defaultLanguage", event.target.value)}
              >
                <option value="English">{labels.english}</option>
                <option value="Spanish">{labels.spanish}</option>
              </select>
            </label>
            <label>
              <span>{labels.dateFormat}</span>
              <select
                name="dateFormat"
                value={setupData.dateFormat}
                onChange={(event) => onFieldChange("dateFormat", event.target.value)}
              >
                <option value="Auto">{labels.autoDateFormat}</option>
                <option value="MM/DD/YYYY">{labels.monthDayYear}</option>
                <option value="DD/MM/YYYY">{labels.dayMonthYear}</option>
                <option value="YYYY-MM-DD">{labels.yearMonthDay}</option>
              </select>
            </label>
          </fieldset>
          <fieldset>
            <legend>{labels.firstUser}</legend>
            {field("fullName", labels.fullName)}
            {field("username", labels.username)}
            {field("password", labels.password, { type: "password", autoComplete: "new-password" })}
            {field("confirmPassword", labels.confirmPassword, { type: "password", autoComplete: "new-password" })}
          </fieldset>
          {setupError !== "" && <p className="error-message span-2">{setupError}</p>}
          <div className="form-actions span-2">
            <button type="submit" className="primary">
              {labels.createAndContinue}
            </button>
          </div>
        </form>
      </section>
    </main>
  );
}

interface InputOptions {
  type: string;
  placeholder: string;
  autoComplete: string;
}
