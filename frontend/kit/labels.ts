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

// The fixed legal text, paragraph by paragraph: the notice follows its bold lead.
export const legalCopyLabels = labelTable(
  {
    noticeLead: "Important notice:",
    notice:
      "Pennaroy is provided as a local administrative and accounting support tool to help record, organize, and report the church's financial information. The application is not a substitute for professional accounting, tax, legal, audit, cybersecurity, or compliance advice.",
    responsibility:
      "The user, the church, its officers and administrators, and anyone who uses the application are solely responsible for verifying the data entered, reviewing reports before using them, keeping secure backups, protecting passwords, controlling access to the computer, complying with applicable laws, and setting appropriate internal procedures.",
    liability:
      "The developers, distributors, contributors, and providers assume no responsibility or liability for data loss, entry errors, incorrect reports, misuse, unauthorized access, stolen or lost passwords, device failure, incorrect restores, financial decisions, tax consequences, internal disputes, direct or indirect damages, lost profits, third-party claims, or any other harm arising from the use of the application, the inability to use it, or reliance on it.",
    acceptance:
      "By using the application, you accept that you use it at your own risk and that important information should be reviewed by authorized personnel and, when appropriate, by qualified professionals. If you do not agree with these terms, do not use the application with real data.",
  },
  {
    noticeLead: "Aviso importante:",
    notice:
      "Pennaroy se ofrece como una herramienta local de apoyo administrativo y contable para registrar, organizar y reportar la información financiera de la iglesia. La aplicación no sustituye asesoría profesional contable, fiscal, legal, de auditoría, de ciberseguridad ni de cumplimiento normativo.",
    responsibility:
      "El usuario, la iglesia, sus oficiales y administradores, y cualquier persona que use la aplicación son los únicos responsables de verificar los datos ingresados, revisar los reportes antes de usarlos, mantener copias de seguridad seguras, proteger las contraseñas, controlar el acceso a la computadora, cumplir las leyes aplicables y establecer procedimientos internos adecuados.",
    liability:
      "Los desarrolladores, distribuidores, colaboradores y proveedores no asumen responsabilidad alguna por pérdida de datos, errores de captura, reportes incorrectos, mal uso, accesos no autorizados, contraseñas robadas o perdidas, fallas del equipo, restauraciones incorrectas, decisiones financieras, consecuencias fiscales, disputas internas, daños directos o indirectos, lucro cesante, reclamaciones de terceros ni cualquier otro perjuicio derivado del uso de la aplicación, de la imposibilidad de usarla o de la confianza depositada en ella.",
    acceptance:
      "Usar la aplicación significa aceptar que se usa bajo su propio riesgo y que la información importante debe ser revisada por personal autorizado y, cuando corresponda, por profesionales calificados. Si no está de acuerdo con estas condiciones, no use la aplicación para datos reales.",
  },
);

// The warning after a change the core saved but whose lists it could not give
// back (a full disk, say): the form is emptied as after any save, so the
// reason follows the sentence that says the change is kept.
export const savedNotRefreshedLabels = labelTable(
  {
    saved: "The change was saved, but the page could not be refreshed to show it. Do not enter it again. Reason: ",
  },
  {
    saved: "El cambio se guardó, pero la página no se pudo actualizar para mostrarlo. No lo vuelva a ingresar. Motivo: ",
  },
);
