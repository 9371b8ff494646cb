// The texts the entry screens and the pages share, by language.
import { labelTable } from "../ground/labelTable";

// The title and message of the recovery-key dialog: the first key after setup,
// and a new key after a recovery or a rotation.
export const recoveryKeyNotices = labelTable(
  {
    firstTitle: "Recovery key",
    firstMessage: "Save this key now. It is shown once and can reset the password if it is forgotten.",
    newTitle: "New recovery key",
    newMessage: "The previous key no longer works. Save this new key now.",
  },
  {
    firstTitle: "Clave de recuperación",
    firstMessage: "Guarda esta clave ahora. Se muestra una sola vez y permite restablecer la contraseña si se olvida.",
    newTitle: "Nueva clave de recuperación",
    newMessage: "La clave anterior ya no sirve. Guarda esta nueva clave ahora.",
  },
);
