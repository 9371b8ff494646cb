// The Settings page's handlers, one file per concern: the church profile and
// logo, the user accounts and the signed-in user's password and recovery key.
// Each message is in the interface language in force when its action
// started; the user administration's own checks and messages are English in
// both languages.
export { confirmationPrompt } from "./handlerParts";
export { handleProfileSubmit } from "./profileHandlers";
export { handleLogoChoose, logoFilters } from "./logoHandlers";
export {
  handleUserCreate,
  handleUserDeactivate,
  handleUserEditCancel,
  handleUserEditStart,
  handleUserReactivate,
  handleUserUpdate,
  loadUsers,
} from "./userHandlers";
export { handlePasswordSubmit } from "./passwordHandlers";
export { handleRecoveryKeyRotate } from "./recoveryKeyHandlers";
