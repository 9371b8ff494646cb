// Texts of the Annual Statements page (interface language) and of the donor
// letters (the letter language chosen in the filter).
import { labelTable } from "../../kit";

export const annualStatementsLabels = labelTable(
  {
    annualDonorStatements: "Annual donor statements",
    generateYearlyGivingLetters: "Generate yearly giving letters",
    generatePreview: "Generate preview",
    exportSummaryCsv: "Export summary CSV",
    exportDetailCsv: "Export detail CSV",
    printSavePdf: "Print / Save PDF",
    statementYear: "Statement year",
    language: "Language",
    donor: "Donor",
    allDonors: "All donors",
    english: "English",
    spanish: "Spanish",
    previewNote:
      "Preview includes posted donations only. Voided donations are excluded but remain in the audit history.",
    donorStatement: "donor statement",
    donorStatements: "donor statements",
    totalGivingFor: "total giving for",
    noStatements: "No posted donations found for that year.",
  },
  {
    annualDonorStatements: "Estados anuales de donantes",
    generateYearlyGivingLetters: "Generar cartas anuales de donaciones",
    generatePreview: "Generar vista previa",
    exportSummaryCsv: "Exportar resumen CSV",
    exportDetailCsv: "Exportar detalle CSV",
    printSavePdf: "Imprimir / Guardar PDF",
    statementYear: "Año del estado",
    language: "Idioma",
    donor: "Donante",
    allDonors: "Donantes",
    english: "Inglés",
    spanish: "Español",
    previewNote:
      "La vista previa incluye solo donaciones registradas. Las donaciones anuladas se excluyen, pero permanecen en el historial de auditoría.",
    donorStatement: "estado de donante",
    donorStatements: "estados de donantes",
    totalGivingFor: "donados en",
    noStatements: "No se encontraron donaciones registradas para ese año.",
  },
);

/** The letters' texts; `{year}` and `{total}` are filled per statement. */
export const letterLabels = labelTable(
  {
    eyebrow: "Annual giving statement",
    logoAlt: "Church logo",
    thanks: "Thank you for your giving during {year}. According to our records, your total giving was {total}.",
    date: "Date",
    fund: "Fund / Department",
    reference: "Reference",
    amount: "Amount",
    annualTotal: "Annual total",
    footerNoGoods:
      "No goods or services were provided in exchange for these contributions, other than intangible religious benefits, if applicable.",
    footerThanks: "Thank you for supporting the ministry of the church.",
  },
  {
    eyebrow: "Resumen anual de donaciones",
    logoAlt: "Logo de la iglesia",
    thanks: "Gracias por sus donaciones durante el año {year}. Según nuestros registros, el total recibido fue {total}.",
    date: "Fecha",
    fund: "Fondo / Departamento",
    reference: "Referencia",
    amount: "Cantidad",
    annualTotal: "Total anual",
    footerNoGoods:
      "No se proporcionaron bienes ni servicios a cambio de estas contribuciones, salvo beneficios religiosos intangibles, si aplica.",
    footerThanks: "Gracias por apoyar el ministerio de la iglesia.",
  },
);
