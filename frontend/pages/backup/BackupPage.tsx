// The Backup page: where the data lives, encrypted and plain folder backups,
// and restores of either kind. A view: the texts, the password and the
// locations come from the root, the four actions are the root's handlers.
import { ErrorLine, Field, PanelHeader, SuccessLine } from "../../kit";
import type { Language, StorageLocations } from "../../ground/types";
import "./backup.css";
import { backupLabels, backupTexts } from "./labels";

export interface BackupPageProps {
  language: Language;
  message: string;
  error: string;
  backupPassword: string;
  storageLocations: StorageLocations | null;
  storageLocationsError: string;
  onBackupPasswordChange: (password: string) => void;
  onRefreshStorageLocations: () => void;
  onCreateBackup: () => void;
  onCreateEncryptedBackup: () => void;
  onRestoreBackup: () => void;
  onRestoreEncryptedBackup: () => void;
}

export function BackupPage(props: BackupPageProps) {
  const labels = backupLabels[props.language];
  const texts = backupTexts[props.language];
  const locations = props.storageLocations;
  const cards: [string, string, string][] = [
    [labels.backupIncludes, labels.database, labels.databaseDetails],
    [labels.backupIncludes, labels.logos, labels.logosDetails],
    [labels.recommended, labels.weekly, labels.weeklyDetails],
  ];
  const paths: [string, string][] = locations
    ? [
        [labels.dataFolder, locations.appDataDir],
        [labels.databaseFile, locations.databasePath],
        [labels.logoFolder, locations.logosDir],
        [labels.auditJournal, locations.auditJournalDir],
      ]
    : [];
  return (
    <div className="content-grid donations-layout backup-page">
      <section className="panel page-panel">
        <PanelHeader eyebrow={labels.dataProtection} title={labels.backupRestore} />
        <p className="muted-note">{labels.backupNote}</p>
        <div className="summary-grid">
          {cards.map(([small, strong, detail]) => (
            <article className="summary-card" key={strong}>
              <span>{small}</span>
              <strong>{strong}</strong>
              <small>{detail}</small>
            </article>
          ))}
        </div>
        <section className="storage-location-panel sub-panel" aria-labelledby="storage-location-heading">
          <div className="panel-header">
            <div>
              <p className="eyebrow">{labels.database}</p>
              <h3 id="storage-location-heading">{labels.storageLocation}</h3>
            </div>
            <button type="button" onClick={props.onRefreshStorageLocations}>
              {labels.refreshLocation}
            </button>
          </div>
          <p className="muted-note">{labels.storageNote}</p>
          {locations ? (
            <dl className="path-list">
              {paths.map(([label, path]) => (
                <div key={label}>
                  <dt>{label}</dt>
                  <dd>{path}</dd>
                </div>
              ))}
            </dl>
          ) : (
            <p className="muted-note">{texts.locationAfterSignIn}</p>
          )}
          <ErrorLine text={props.storageLocationsError} />
        </section>
      </section>

      <section className="panel form-panel">
        <p className="eyebrow">{labels.recommended}</p>
        <h2>{labels.encryptedBackup}</h2>
        <p className="muted-note">{labels.encryptedNote}</p>
        <Field
          label={`${labels.backupPassword} *`}
          name="backupPassword"
          type="password"
          autoComplete="new-password"
          required
          placeholder={labels.minimumCharacters}
          value={props.backupPassword}
          onChange={props.onBackupPasswordChange}
        />
        <div className="backup-actions">
          <button type="button" className="primary full-width" onClick={props.onCreateEncryptedBackup}>
            {labels.createEncryptedBackup}
          </button>
          <button type="button" className="danger full-width" onClick={props.onRestoreEncryptedBackup}>
            {labels.restoreEncryptedBackup}
          </button>
        </div>
        <hr />
        <p className="eyebrow">{labels.localSafetyCopy}</p>
        <h2>{labels.unencryptedFolderBackup}</h2>
        <p className="muted-note">{labels.unencryptedNote}</p>
        <button type="button" className="primary full-width" onClick={props.onCreateBackup}>
          {labels.createFolderBackup}
        </button>
        <hr />
        <p className="eyebrow">{labels.recovery}</p>
        <h2>{labels.restoreFolderBackup}</h2>
        <p className="muted-note">{labels.restoreFolderNote}</p>
        <button type="button" className="danger full-width" onClick={props.onRestoreBackup}>
          {labels.restoreFromBackup}
        </button>
        <SuccessLine text={props.message} />
        <ErrorLine text={props.error} />
      </section>
    </div>
  );
}
