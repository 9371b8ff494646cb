// The church logo on the Settings page: its preview on the profile card, and
// in the profile form its path, the buttons that choose or remove it and the
// note on how it is kept.
import { logoImageUrl } from "../../ground/logo";
import type { Language } from "../../ground/types";
import { Field } from "../../kit";
import { settingsImageLabels } from "./labels";
import type { Labels } from "./viewParts";

export function LogoPreview({ logoPath, language }: { logoPath: string; language: Language }) {
  if (logoPath === "") return null;
  return <img className="settings-logo-preview" src={logoImageUrl(logoPath)} alt={settingsImageLabels[language].logoPreview} />;
}

export function LogoFields(props: {
  labels: Labels;
  logoPath: string;
  onLogoPathChange: (logoPath: string) => void;
  onChooseLogo: () => void;
}) {
  const { labels, logoPath } = props;
  return (
    <>
      <Field
        label={labels.logoFilePath}
        name="logoPath"
        value={logoPath}
        onChange={props.onLogoPathChange}
        placeholder="/home/user/Pictures/church-logo.png or C:\path\logo.png"
      />
      <div className="button-row">
        <button type="button" onClick={props.onChooseLogo}>
          {labels.chooseLogo}
        </button>
        <button type="button" disabled={logoPath === ""} onClick={() => props.onLogoPathChange("")}>
          {labels.removeLogo}
        </button>
      </div>
      <p className="muted-note">{labels.logoHelp}</p>
    </>
  );
}
