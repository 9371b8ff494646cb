// The Help page's cards and their steps, where names of sections and buttons
// are written between ** marks to be set in bold, and its closing rule.
import type { Language } from "../../ground/types";

export type HelpCard = "weekly" | "expenses" | "corrections" | "monthEnd" | "annual" | "annualClose" | "backups";

export const helpCards: readonly HelpCard[] = [
  "weekly",
  "expenses",
  "corrections",
  "monthEnd",
  "annual",
  "annualClose",
  "backups",
];

export const helpSteps: Readonly<Record<Language, Readonly<Record<HelpCard, readonly string[]>>>> = {
  English: {
    weekly: [
      "Open **Weekly Batches** and create a batch for the week or the service you are counting.",
      "If a giver is new, add them in **Donors** first.",
      "In **Donations**, enter each gift with its date, donor, fund, account, amount and reference.",
      "Choose the week's batch before saving each donation, so it is counted with the others.",
      "Before closing the batch, compare the registered total with the total you counted by hand.",
      "If the two totals differ, explain the difference in a note before you close.",
      "A closed batch protects its donations; to correct one, reopen the batch and give the reason.",
      "Review the list once more before you leave the page.",
    ],
    expenses: [
      "Open **Expenses** for every payment the church makes.",
      "Enter the date, payee, fund, account, amount, category, reference and notes.",
      "Use the reference for the check number, the receipt number or the bank's transaction ID.",
      "Save the expense and review its row in the list.",
    ],
    corrections: [
      "For a small mistake, such as a typing error, use **Edit** on the record.",
      "For a record that should not count at all, use **Void** and write a clear reason.",
      "If the record belongs to a closed batch, reopen it first in **Weekly Batches**, with a reason.",
      "If the record falls in a closed month, reopen the month first in **Monthly Close**, with a reason.",
      "After the correction, calculate and close the batch or the month again.",
      "Every correction stays documented in the **Audit Log** and in the **hidden journal**.",
    ],
    monthEnd: [
      "Open **Monthly Close** and choose the year and the month.",
      "Press **Calculate month** and review the income, the expenses and the net activity.",
      "Check the balances of every fund and every account.",
      "Use **Export CSV** when you want the month in a spreadsheet.",
      "Use **Print / Save PDF** to keep the official report for the board.",
      "When everything agrees, press **Close month**.",
      "Once closed, the month's donations, expenses, internal transfers and remittances are protected from changes.",
      "To correct a closed month, use **Reopen** with a reason, correct it, and close it again.",
    ],
    annual: [
      "Open **Annual Statements** and choose the year and the letter language (English or Spanish).",
      "Choose **All donors** or one donor.",
      "Press **Generate preview** and read the letters.",
      "Use **Print / Save PDF** to print the letters.",
      "Or use the CSV buttons to take the statements to a spreadsheet.",
    ],
    annualClose: [
      "Open **Annual Close** and press **Calculate year**.",
      "Review the income, the expenses and the net activity of the year.",
      "Review the net by month and the totals by fund.",
      "Generate the donor statements in **Annual Statements** before you close the year.",
      "Keep the annual report with **Export CSV** or **Print / Save PDF**.",
      "Make an encrypted backup before you close.",
      "Press **Close year**: the year's transactions cannot change until the year is reopened.",
    ],
    backups: [
      "The **Backup** page is for Admins.",
      "Use **Create Encrypted Backup**: it is the safest kind of backup.",
      "Its password needs at least 12 characters; keep it somewhere safe.",
      "Make a backup every week, and before monthly and annual reporting.",
      "A backup holds the database, the internal logos and the hidden audit journal.",
      "Restoring a backup replaces all three, and everyone must sign in again afterwards.",
      "If the backup password is lost, that backup cannot be recovered by anyone.",
    ],
  },
  Spanish: {
    weekly: [
      "Abre **Cierre semanal** y crea un lote para la semana o el servicio que estás contando.",
      "Si un donante es nuevo, agrégalo primero en **Donantes**.",
      "En **Donaciones**, registra cada ofrenda con su fecha, donante, fondo, cuenta, cantidad y referencia.",
      "Elige el lote de la semana antes de guardar cada donación, para que se cuente con las demás.",
      "Antes de cerrar el lote, compara el total registrado con el total que contaste a mano.",
      "Si los dos totales no coinciden, explica la diferencia en una nota antes de cerrar.",
      "Un lote cerrado protege sus donaciones; para corregir una, reabre el lote e indica la razón.",
      "Revisa la lista una vez más antes de salir de la página.",
    ],
    expenses: [
      "Abre **Gastos** para cada pago que hace la iglesia.",
      "Escribe la fecha, el beneficiario, el fondo, la cuenta, la cantidad, la categoría, la referencia y las notas.",
      "Usa la referencia para el número de cheque, el número de recibo o el número de transacción del banco.",
      "Guarda el gasto y revisa su fila en la lista.",
    ],
    corrections: [
      "Para un error pequeño, como una falta al escribir, usa **Editar** en el registro.",
      "Para un registro que no debe contar, usa **Anular** y escribe una razón clara.",
      "Si el registro pertenece a un lote cerrado, reábrelo primero en **Cierre semanal**, con una razón.",
      "Si el registro cae en un mes cerrado, reabre primero el mes en **Cierre mensual**, con una razón.",
      "Después de corregir, calcula y cierra otra vez el lote o el mes.",
      "Cada corrección queda documentada en la **Auditoría** y en el **journal oculto**.",
    ],
    monthEnd: [
      "Abre **Cierre mensual** y elige el año y el mes.",
      "Presiona **Calcular mes** y revisa los ingresos, los gastos y la actividad neta.",
      "Revisa los saldos de cada fondo y de cada cuenta.",
      "Usa **Exportar CSV** cuando quieras el mes en una hoja de cálculo.",
      "Usa **Imprimir / Guardar PDF** para conservar el reporte oficial para la junta.",
      "Cuando todo esté correcto, presiona **Cerrar mes**.",
      "Una vez cerrado, las donaciones, gastos, movimientos internos y remesas del mes quedan protegidos contra cambios.",
      "Para corregir un mes cerrado, usa **Reabrir** con una razón, corrige y vuelve a cerrarlo.",
    ],
    annual: [
      "Abre **Estados anuales** y elige el año y el idioma de la carta (inglés o español).",
      "Elige **Todos los donantes** o un solo donante.",
      "Presiona **Generar vista previa** y lee las cartas.",
      "Usa **Imprimir / Guardar PDF** para imprimir las cartas.",
      "O usa los botones CSV para llevar los estados a una hoja de cálculo.",
    ],
    annualClose: [
      "Abre **Cierre anual** y presiona **Calcular año**.",
      "Revisa los ingresos, los gastos y la actividad neta del año.",
      "Revisa el neto por mes y los totales por fondo.",
      "Genera los estados de donantes en **Estados anuales** antes de cerrar el año.",
      "Guarda el reporte anual con **Exportar CSV** o **Imprimir / Guardar PDF**.",
      "Haz una copia de seguridad cifrada antes de cerrar.",
      "Presiona **Cerrar año**: las transacciones del año no pueden cambiar hasta que se reabra.",
    ],
    backups: [
      "La página **Copia de seguridad** es para administradores.",
      "Usa **Crear copia de seguridad cifrada**: es la forma más segura.",
      "Su contraseña necesita al menos 12 caracteres; guárdala en un lugar seguro.",
      "Haz una copia cada semana, y antes de los reportes mensuales y anuales.",
      "Una copia guarda la base de datos, los logos internos y el journal oculto de auditoría.",
      "Restaurar una copia reemplaza las tres cosas, y todos deben iniciar sesión otra vez.",
      "Si se pierde la contraseña de la copia, nadie podrá recuperar esa copia.",
    ],
  },
};

export const helpDoubt: Readonly<Record<Language, string>> = {
  English:
    "Do not delete or guess. Create a backup, write a clear note, use Edit/Void when needed, reopen closed batches or months with a reason, and check the Audit Log. You can also verify the hidden journal from Audit Log to confirm record integrity.",
  Spanish:
    "No borres ni adivines. Crea una copia de seguridad, escribe una nota clara, usa Editar/Anular cuando sea necesario, reabre lotes o meses con razón cuando estén cerrados, y revisa la Auditoría. También puedes verificar el journal oculto desde Auditoría para confirmar la integridad del registro.",
};
