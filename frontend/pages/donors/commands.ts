// The command of the Donors page.
import type { SessionArgs } from "../../commands";
import type { DonorForm } from "../../ground/constants";
import type { Donor } from "../../ground/types";

declare module "../../commands" {
  interface Commands {
    create_donor: { args: SessionArgs & { input: DonorForm }; answer: Donor[] };
  }
}
