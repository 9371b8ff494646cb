// The core's answers for the Settings page's unit tests, recorded by
// testing/record-core.mjs into settings.answers.json.

import { acceptTerms, createChurch, setupToken } from "../../../testing/church.mjs";

export const profile = {
  churchName: "Grace Chapel",
  address: "12 Elm Street",
  city: "Springfield",
  state: "IL",
  zipCode: "62701",
  phone: "",
  email: "",
  defaultLanguage: "English",
  dateFormat: "Auto",
  logoPath: "",
};

export const admin = { fullName: "Sam Reed", username: "sam", password: "password1" };

const session = setupToken;

export default {
  // An Admin's session: users, the profile, the password and the recovery key.
  admin: {
    prepare: [
      acceptTerms(),
    ],
    requests: [
      createChurch({ ...profile, ...admin }),
      (r) => ({ cmd: "list_users", args: { sessionToken: session(r) } }),
      (r) => ({
        cmd: "create_user",
        args: {
          input: { fullName: "Teo Treasurer", username: "teo", password: "password2", role: "Treasurer" },
          sessionToken: session(r),
        },
      }),
      (r) => ({ cmd: "create_user", args: { input: { fullName: "Teo Again", username: "teo", password: "password2", role: "Viewer" }, sessionToken: session(r) } }),
      (r) => ({ cmd: "deactivate_user", args: { input: { id: 2 }, sessionToken: session(r) } }),
      (r) => ({ cmd: "reactivate_user", args: { input: { id: 2 }, sessionToken: session(r) } }),
      (r) => ({ cmd: "update_user", args: { input: { id: 2, fullName: "Teo Tesorero", role: "Viewer" }, sessionToken: session(r) } }),
      (r) => ({ cmd: "update_user", args: { input: { id: 1, fullName: "Sam Reed", role: "Viewer" }, sessionToken: session(r) } }),
      (r) => ({
        cmd: "update_church_profile",
        args: { input: { ...profile, defaultLanguage: "Spanish", phone: "555-0100" }, sessionToken: session(r) },
      }),
      (r) => ({ cmd: "save_church_logo", args: { sourcePath: "/nonexistent/church-logo.png", sessionToken: session(r) } }),
      (r) => ({
        cmd: "change_password",
        args: { input: { username: "sam", currentPassword: "wrong-one", newPassword: "password3" }, sessionToken: session(r) },
      }),
      (r) => ({
        cmd: "change_password",
        args: { input: { username: "sam", currentPassword: "password1", newPassword: "password3" }, sessionToken: session(r) },
      }),
      (r) => ({ cmd: "rotate_password_recovery_key", args: { sessionToken: session(r) } }),
    ],
  },
};
