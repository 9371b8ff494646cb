// The report letterhead's texts.
import { labelTable } from "../ground/labelTable";

export const letterheadLabels = labelTable(
  {
    churchLogo: "Church logo",
    logo: "Logo",
    pennaroy: "Pennaroy",
    churchNameFallback: "Church Name",
    churchAddressFallback: "Church address",
  },
  {
    churchLogo: "Logo de la iglesia",
    logo: "Logo",
    pennaroy: "Pennaroy",
    churchNameFallback: "Nombre de la iglesia",
    churchAddressFallback: "Dirección de la iglesia",
  },
);
