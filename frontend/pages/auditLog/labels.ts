// The Audit Log page's texts.
import { labelTable } from "../../ground/labelTable";

export const auditLogLabels = labelTable(
  {
    auditLog: "Audit Log",
    auditTrail: "Audit trail",
    loadAudit: "Refresh audit",
    verifyJournal: "Verify hidden journal",
    exportCsv: "Export CSV",
    noAuditEntries: "No audit entries yet.",
    auditNotLoaded: "Audit entries are not loaded yet. Click “Refresh audit” to load them.",
    action: "Action",
    entity: "Entity",
    summary: "Summary",
    date: "Date",
    before: "Before",
    after: "After",
    integrityOk: "Hidden journal is intact",
    integrityProblem: "Hidden journal problems detected",
    integrityHelp:
      "This check recalculates the hidden journal hash chain to detect tampering, deleted entries, or broken sequence links.",
    entries: "Entries",
    lastSequence: "Last sequence",
    stateSequence: "State sequence",
  },
  {
    auditLog: "Auditoría",
    auditTrail: "Registro de auditoría",
    loadAudit: "Actualizar auditoría",
    verifyJournal: "Verificar journal oculto",
    exportCsv: "Exportar CSV",
    noAuditEntries: "Todavía no hay entradas de auditoría.",
    auditNotLoaded: "Las entradas de auditoría todavía no están cargadas. Haz clic en “Actualizar auditoría” para cargarlas.",
    action: "Acción",
    entity: "Entidad",
    summary: "Resumen",
    date: "Fecha",
    before: "Antes",
    after: "Después",
    integrityOk: "Journal oculto íntegro",
    integrityProblem: "Problemas detectados en el journal oculto",
    integrityHelp:
      "Esta verificación recalcula la cadena de hashes del journal oculto para detectar alteraciones, borrados o rupturas de secuencia.",
    entries: "Entradas",
    lastSequence: "Última secuencia",
    stateSequence: "Secuencia del estado",
  },
);
