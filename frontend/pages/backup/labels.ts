// Texts of the Backup page and of its handlers.
import { labelTable } from "../../kit";

export const backupLabels = labelTable(
  {
    dataProtection: "Data protection",
    backupRestore: "Backup / Restore",
    backupNote:
      "Backups contain the SQLite database and internal logo files. Use encrypted backups for USB drives or anything that may leave this computer.",
    backupIncludes: "Backup includes",
    database: "Database",
    databaseDetails: "Donors, donations, expenses, closes, audit logs, settings",
    logos: "Logos",
    logosDetails: "Internal church logo files used by reports",
    recommended: "Recommended",
    weekly: "Weekly",
    weeklyDetails: "Also before major monthly/annual work",
    encryptedBackup: "Encrypted backup",
    encryptedNote:
      "Creates one compressed .bwbackup file protected with AES-256-GCM. Save the password separately; it cannot be recovered.",
    backupPassword: "Backup password",
    minimumCharacters: "Minimum 12 characters",
    createEncryptedBackup: "Create encrypted backup",
    restoreEncryptedBackup: "Restore Encrypted Backup",
    localSafetyCopy: "Local safety copy",
    unencryptedFolderBackup: "Unencrypted folder backup",
    unencryptedNote: "Creates a plain folder backup. Use only in a private, protected location.",
    recovery: "Recovery",
    restoreFolderNote:
      "Restoring replaces the current local database. The app creates a safety copy first, but this should still be done carefully.",
    createFolderBackup: "Create folder backup",
    restoreFolderBackup: "Restore folder backup",
    restoreFromBackup: "Restore From Backup",
    storageLocation: "Data location",
    storageNote:
      "Reinstalling the app should not delete this folder. To move data to another computer, create a backup and restore it inside the app.",
    dataFolder: "Data folder",
    databaseFile: "Database file",
    logoFolder: "Logo folder",
    auditJournal: "Audit journal",
    refreshLocation: "Refresh location",
  },
  {
    dataProtection: "Protección de datos",
    backupRestore: "Copia de seguridad / Restauración",
    backupNote:
      "Las copias de seguridad contienen la base de datos SQLite y los archivos internos del logo. Usa copias de seguridad cifradas para memorias USB o para cualquier archivo que pueda salir de esta computadora.",
    backupIncludes: "La copia de seguridad incluye",
    database: "Base de datos",
    databaseDetails: "Donantes, donaciones, gastos, cierres, auditoría y configuración",
    logos: "Logos",
    logosDetails: "Archivos internos del logo de la iglesia usados en los reportes",
    recommended: "Recomendado",
    weekly: "Semanal",
    weeklyDetails: "También antes de trabajos mensuales o anuales importantes",
    encryptedBackup: "Copia de seguridad cifrada",
    encryptedNote:
      "Crea un archivo comprimido .bwbackup protegido con AES-256-GCM. Guarda la contraseña por separado; no se puede recuperar.",
    backupPassword: "Contraseña de la copia de seguridad",
    minimumCharacters: "Mínimo 12 caracteres",
    createEncryptedBackup: "Crear copia de seguridad cifrada",
    restoreEncryptedBackup: "Restaurar copia de seguridad cifrada",
    localSafetyCopy: "Copia local de seguridad",
    unencryptedFolderBackup: "Copia de seguridad de carpeta sin cifrar",
    unencryptedNote: "Crea una copia de seguridad simple en una carpeta. Úsala solo en una ubicación privada y protegida.",
    recovery: "Recuperación",
    restoreFolderNote:
      "Restaurar reemplaza la base de datos local actual. La app crea primero una copia de seguridad, pero este paso debe hacerse con cuidado.",
    createFolderBackup: "Crear copia de seguridad de carpeta",
    restoreFolderBackup: "Restaurar copia de seguridad de carpeta",
    restoreFromBackup: "Restaurar desde copia de seguridad",
    storageLocation: "Ubicación de datos",
    storageNote:
      "Reinstalar la app no debe borrar esta carpeta. Para mover datos a otra computadora, usa una copia de seguridad y restaúrala desde la app.",
    dataFolder: "Carpeta de datos",
    databaseFile: "Archivo de base de datos",
    logoFolder: "Carpeta de logos",
    auditJournal: "Journal de auditoría",
    refreshLocation: "Actualizar ubicación",
  },
);

/** The texts of the storage panel and the handlers; `{path}` is the path the backup command answers. */
export const backupTexts = labelTable(
  {
    locationAfterSignIn: "The location appears after signing in.",
    passwordTooShort: "Encrypted backup password must be at least 12 characters.",
    backupCreated: "Backup created: {path}",
    encryptedBackupCreated: "Encrypted backup created: {path}",
    folderRestorePrompt:
      "Restore will replace the current local database, logos, and hidden journal with the selected backup. A safety copy of the current database will be created first. Continue only if you are sure.",
    encryptedRestorePrompt:
      "Restore will decrypt the selected backup and replace the current local database, logos, and hidden journal. A safety copy of the current database will be created first. Continue only if you are sure.",
  },
  {
    locationAfterSignIn: "La ubicación se mostrará después de iniciar sesión.",
    passwordTooShort: "La contraseña de la copia de seguridad cifrada debe tener al menos 12 caracteres.",
    backupCreated: "Copia de seguridad creada: {path}",
    encryptedBackupCreated: "Copia de seguridad cifrada creada: {path}",
    folderRestorePrompt:
      "La restauración reemplazará la base de datos local actual, logos y journal oculto con la copia de seguridad seleccionada. Primero se creará una copia de seguridad de seguridad de la base de datos actual. Continúa solo si estás seguro. ¿Deseas continuar?",
    encryptedRestorePrompt:
      "La restauración descifrará la copia seleccionada y reemplazará la base de datos local actual, logos y journal oculto. Primero se creará una copia de seguridad de seguridad de la base de datos actual. Continúa solo si estás seguro. ¿Deseas continuar?",
  },
);

/** The open dialog's filter of the encrypted restore. */
export const encryptedBackupFilter = { name: "Pennaroy encrypted backup", extensions: ["bwbackup"] };
