// The church profile on the Settings page: the card that shows it as the
// reports print it, and the form that edits it (the logo among its fields).
import type { ChurchProfile, Language } from "../../ground/types";
import { ErrorLine, Field, SelectField, SuccessLine } from "../../kit";
import { LogoFields, LogoPreview } from "./LogoParts";
import {
  blank,
  dateFormatKeys,
  errorIds,
  inEither,
  languageKeys,
  optionsOf,
  required,
  shown,
  submitted,
  tiedTo,
  type Labels,
} from "./viewParts";

export function ProfileCard({ profile, labels, language }: { profile: ChurchProfile; labels: Labels; language: Language }) {
  const contact = [profile.phone, profile.email].filter((part) => part !== "").join(" · ");
  return (
    <section className="panel page-panel">
      <div>
        <p className="eyebrow">{labels.appSettings}</p>
        <h2>{labels.churchProfile}</h2>
        <p className="muted-note">{labels.profileNote}</p>
      </div>
      <div className="letter-preview profile-card">
        <p>
          <strong>{profile.churchName}</strong>
        </p>
        <p>{profile.address}</p>
        <p>{`${profile.city}, ${profile.state} ${profile.zipCode}`}</p>
        <p>{contact === "" ? labels.noPhoneEmail : contact}</p>
        <p>{`${labels.defaultLanguage}: ${shown(languageKeys, profile.defaultLanguage, labels)}`}</p>
        <p>{`${labels.dateFormat}: ${shown(dateFormatKeys, profile.dateFormat, labels)}`}</p>
        <p className="profile-logo-path">{`${labels.logoPath}: ${profile.logoPath || labels.noLogoSelected}`}</p>
        <LogoPreview logoPath={profile.logoPath} language={language} />
      </div>
    </section>
  );
}

function profileFaults(error: string, profile: ChurchProfile): ReadonlySet<string> {
  if (!inEither(error, "profileRequired")) return new Set();
  const fields = ["churchName", "address", "city", "state", "zipCode"] as const;
  return new Set(fields.filter((field) => blank(profile[field])));
}

export function ProfileForm(props: {
  labels: Labels;
  profile: ChurchProfile;
  error: string;
  success: string;
  onProfileChange: (profile: ChurchProfile) => void;
  onChooseLogo: () => void;
  onSubmit: () => void;
}) {
  const { labels, profile } = props;
  const setProfile = (field: keyof ChurchProfile) => (value: string) => props.onProfileChange({ ...profile, [field]: value });
  const profileFault = profileFaults(props.error, profile);
  const profileTie = (field: string) => tiedTo(profileFault, field, errorIds.profile);
  return (
    <section className="panel form-panel">
      <form className="stacked-form profile-form" onSubmit={submitted(props.onSubmit)} noValidate>
        <div>
          <p className="eyebrow">{labels.editableDetails}</p>
          <h2>{labels.updateProfile}</h2>
        </div>
        <Field label={required(labels.churchName)} name="churchName" value={profile.churchName} onChange={setProfile("churchName")} errorId={profileTie("churchName")} required />
        <Field label={required(labels.address)} name="address" value={profile.address} onChange={setProfile("address")} errorId={profileTie("address")} required />
        <Field label={required(labels.city)} name="city" value={profile.city} onChange={setProfile("city")} errorId={profileTie("city")} required />
        <Field label={required(labels.state)} name="state" value={profile.state} onChange={setProfile("state")} errorId={profileTie("state")} required />
        <Field label={required(labels.zipCode)} name="zipCode" value={profile.zipCode} onChange={setProfile("zipCode")} errorId={profileTie("zipCode")} required />
        <Field label={labels.phone} name="phone" type="tel" value={profile.phone} onChange={setProfile("phone")} />
        <Field label={labels.email} name="email" type="email" value={profile.email} onChange={setProfile("email")} />
        <LogoFields labels={labels} logoPath={profile.logoPath} onLogoPathChange={setProfile("logoPath")} onChooseLogo={props.onChooseLogo} />
        <SelectField
          label={labels.defaultLanguage}
          name="defaultLanguage"
          value={profile.defaultLanguage}
          onChange={setProfile("defaultLanguage")}
          options={optionsOf(languageKeys, labels)}
        />
        <SelectField
          label={labels.dateFormat}
          name="dateFormat"
          value={profile.dateFormat}
          onChange={setProfile("dateFormat")}
          options={optionsOf(dateFormatKeys, labels)}
        />
        <ErrorLine text={props.error} id={errorIds.profile} />
        <SuccessLine text={props.success} />
        <button type="submit" className="primary full-width">
          {labels.saveChurchProfile}
        </button>
      </form>
    </section>
  );
}
