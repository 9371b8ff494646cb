// The sign-out: the frame's button and a restore (which ends with one) both
// come here, so what a sign-out clears is decided in one place, the slices.
import { call } from "../commands";
import { signOutPatch, type AppStore } from "./index";

/** Ends the session in the core when one is held (a failure only warns), then clears what a sign-out clears. */
export function signOutAndReset(store: AppStore): Promise<boolean> {
  return store.exclusive("sign-out", async () => {
    const token = store.get().sessionToken;
    if (token !== "") {
      try {
        await call("logout", { sessionToken: token });
      } catch (error) {
        console.warn("Could not invalidate backend session during logout.", error);
      }
    }
    store.patch(signOutPatch());
  });
}
